// The numeric arrays and datasets library: arrays with statistics, datasets with their readers
// and writers, matrix algebra, and the error, warning and message routines.
#pragma once

#include "dmatrix/Arrays.h"
#include "dmatrix/Dataset.h"
#include "dmatrix/TextForm.h"
#include "dmatrix/UserPort.h"
