# The suite's command lines, for the tests that compare the package's results with their files:
# from the build named by EFFSUITE_BUILD, else from the PATH.
program <- function(name) {
  build <- Sys.getenv("EFFSUITE_BUILD")
  if (nzchar(build)) {
    path <- file.path(build, "apps", name, name)
    if (file.exists(path)) return(path)
  }
  path <- Sys.which(name)
  if (!nzchar(path)) skip(paste(name, "is not built here"))
  unname(path)
}

run_cli <- function(name, args, folder) {
  old <- setwd(folder)
  on.exit(setwd(old))
  status <- system2(program(name), shQuote(args), stdout = TRUE, stderr = TRUE)
  code <- attr(status, "status")
  if (!is.null(code)) expect_true(code %in% c(0, 4), info = paste(status, collapse = "\n"))
  invisible(status)
}

read_tidy <- function(path) {
  tidy <- utils::read.csv(path, colClasses = "character", na.strings = character())
  tidy$value <- ifelse(tidy$value == "", NA_real_, suppressWarnings(as.double(tidy$value)))
  tidy
}

# The values as the files write them: 15 significant digits, read back.
as_written <- function(values) as.double(sprintf("%.15g", values))

expect_same_tidy <- function(ours, theirs) {
  expect_equal(nrow(ours), nrow(theirs))
  for (column in c("unit", "group", "model", "quantity", "variable"))
    expect_identical(ifelse(is.na(ours[[column]]), "", ours[[column]]), theirs[[column]],
                     info = column)
  a <- as_written(ours$value)
  b <- theirs$value
  same <- (a == b & !is.na(a) & !is.na(b)) | (is.na(a) & is.na(b))
  expect_true(all(same), info = paste(utils::capture.output(print(head(ours[!same, ]))),
                                      collapse = "\n"))
}

# Every file of the command line's run, byte for byte (but the run record, which holds the date
# and the command line).
expect_same_files <- function(a, b) {
  names <- sort(list.files(a))
  expect_identical(names, sort(list.files(b)))
  compared <- names[!grepl(" Run record", names, fixed = TRUE)]
  expect_true(length(compared) > 0)
  for (name in compared) {
    same <- identical(readBin(file.path(a, name), "raw", file.size(file.path(a, name))),
                      readBin(file.path(b, name), "raw", file.size(file.path(b, name))))
    expect_true(same, info = name)
  }
}

hospitals_frame <- function() {
  table <- utils::read.csv(effsuite_example("hospitals.csv"), skip = 1, row.names = 1,
                           check.names = FALSE)
  names(table) <- sub("[-+]$", "", names(table))
  table
}

scratch_dir <- function() {
  folder <- tempfile("effsuite-test-")
  dir.create(folder)
  folder
}
