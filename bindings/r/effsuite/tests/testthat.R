library(testthat)
library(effsuite)

test_check("effsuite")
