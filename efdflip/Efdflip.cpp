/*
 * Ties the program's window texts, file filter and default extension to ReverseEfdFile, the
 * conversion routine.
 */
#include "efdflip/Efdflip.h"

#include "efd/ReverseEfdFile.h"

const TProgramSetup EfdflipSetup{
    "Efdflip",
    "Efdflip ver.0.8",
    "This is a small program for converting clockwise EFDs to counter-clockwise ones",
    "Normalized Elliptic Fourier file(s)|*.nef|All file(s)|*.*",
    "nef",
    "efdflip.png",
    ReverseEfdFile,
};
