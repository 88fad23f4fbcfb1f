# Runs the R blocks (```r fences) of Markdown pages, one page at a time in one environment, in a
# fresh folder holding a copy of the shipped examples, as a reader would run them in order.
# Fails, naming the page and the line of the block, when a block raises an error.
#
#   Rscript manual-examples.R EXAMPLES_DIR PAGE...

blocks <- function(page) {
  lines <- readLines(page, encoding = "UTF-8")
  found <- list()
  inside <- FALSE
  for (number in seq_along(lines)) {
    line <- trimws(lines[number])
    if (!inside && line == "```r") {
      inside <- TRUE
      start <- number
      code <- character()
    } else if (inside && startsWith(line, "```")) {
      inside <- FALSE
      found[[length(found) + 1]] <- list(line = start, code = code)
    } else if (inside) {
      code <- c(code, lines[number])
    }
  }
  found
}

run_page <- function(page, examples) {
  scratch <- tempfile("effsuite-manual-")
  dir.create(scratch)
  for (entry in list.files(examples, all.files = FALSE)) {
    if (!entry %in% c("output", "python"))
      file.copy(file.path(examples, entry), scratch, recursive = TRUE)
  }
  home <- setwd(scratch)
  on.exit({
    setwd(home)
    unlink(scratch, recursive = TRUE)
  })
  env <- new.env(parent = globalenv())
  failed <- 0
  found <- blocks(page)
  if (!length(found)) {
    message(page, ": no R blocks")
    return(1)
  }
  for (block in found) {
    ok <- tryCatch({
      eval(parse(text = block$code, keep.source = FALSE), envir = env)
      TRUE
    }, error = function(e) {
      message(sprintf("%s, the block at line %d failed: %s", page, block$line,
                      conditionMessage(e)))
      FALSE
    })
    if (!ok) failed <- failed + 1
  }
  failed
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 2) stop("usage: Rscript manual-examples.R EXAMPLES_DIR PAGE...")
examples <- normalizePath(args[1])
failed <- 0
for (page in normalizePath(args[-1])) failed <- failed + run_page(page, examples)
if (failed) quit(status = 1)
cat("the R blocks of", length(args) - 1, "page(s) ran\n")
