#pragma once

#include "MainFormUnit.h"

extern const TProgramSetup EfdflipSetup;
