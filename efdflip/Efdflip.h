/*
 * Declares the constant setup that Efdflip.cpp defines, for other code to link against.
 */
#pragma once

#include "shell/MainFormUnit.h"

extern const TProgramSetup EfdflipSetup;
