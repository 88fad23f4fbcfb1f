// Shared fixture of the effscope tests: a fresh folder with a recording message port.
#pragma once

#include "maindea.h"
#include "test_support.h"

using EffscopeTest = ScratchFolderTest;
