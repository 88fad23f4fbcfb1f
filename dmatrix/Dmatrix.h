// The numeric arrays and datasets library: arrays with statistics, datasets with their readers
// and writers, matrix algebra, and the error, warning and message routines.
#pragma once

#include "Arrays.h"
#include "Dataset.h"
#include "TextForm.h"
#include "UserPort.h"
