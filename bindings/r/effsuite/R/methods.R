# print, summary and as.data.frame of the results.

.show_warnings <- function(x) {
  if (length(x$warnings) > 3) {
    cat(length(x$warnings), "messages of the run (in $warnings)\n")
  } else if (length(x$warnings)) {
    cat("Messages of the run:\n", paste0("  ", x$warnings, "\n"), sep = "")
  }
  if (length(x$files)) cat(length(x$files), "files written\n")
}

print.effsuite_eff <- function(x, digits = getOption("digits"), ...) {
  cat(if (inherits(x, "effsuite_test")) "Model test" else "Efficiency", "of",
      nrow(x$scores), "units\n\n")
  print(x$scores, digits = digits, ...)
  if (length(x$reports)) cat("\nReports:", paste(names(x$reports), collapse = "; "), "\n")
  if (length(x$boot)) cat("Bootstrap tables:", paste(names(x$boot), collapse = ", "), "\n")
  if (inherits(x, "effsuite_test")) cat("Bootstrap tables of the test: main, alt, s2\n")
  .show_warnings(x)
  invisible(x)
}

summary.effsuite_eff <- function(object, ...) {
  measures <- setdiff(names(object$scores), "status")
  rows <- lapply(measures, function(m) {
    v <- object$scores[[m]]
    ok <- v[is.finite(v)]
    data.frame(measure = m, units = length(v), missing = sum(!is.finite(v)),
               efficient = sum(abs(ok - 1) < 1e-9),
               min = if (length(ok)) min(ok) else NA_real_,
               mean = if (length(ok)) mean(ok) else NA_real_,
               median = if (length(ok)) stats::median(ok) else NA_real_,
               max = if (length(ok)) max(ok) else NA_real_, stringsAsFactors = FALSE)
  })
  table <- do.call(rbind, rows)
  if (!is.null(table)) rownames(table) <- table$measure
  structure(list(measures = table[, -1, drop = FALSE], boot = names(object$boot),
                 warnings = object$warnings), class = "summary.effsuite_eff")
}

print.summary.effsuite_eff <- function(x, digits = getOption("digits"), ...) {
  cat("The measures over the units (efficient: a score of 1):\n")
  print(x$measures, digits = digits, ...)
  if (length(x$boot)) cat("Bootstrapped:", paste(x$boot, collapse = ", "), "\n")
  if (length(x$warnings)) cat(length(x$warnings), "messages of the run\n")
  invisible(x)
}

as.data.frame.effsuite_eff <- function(x, row.names = NULL, optional = FALSE, ...) {
  x$scores
}

print.effsuite_malmquist <- function(x, digits = getOption("digits"), ...) {
  panel <- names(x$indices)[startsWith(names(x$indices), "Panel ")]
  cat("Malmquist indices:", length(x$indices), "tables\n")
  if (length(panel)) {
    m <- panel[endsWith(panel, " M")]
    shown <- if (length(m)) m[1] else panel[1]
    cat("\n", shown, "\n", sep = "")
    print(x$indices[[shown]], digits = digits, ...)
  }
  cat("\nTables:", paste(names(x$indices), collapse = "; "), "\n")
  if (length(x$boot)) cat("Bootstrap tables:", paste(names(x$boot), collapse = "; "), "\n")
  .show_warnings(x)
  invisible(x)
}

summary.effsuite_malmquist <- function(object, ...) {
  tables <- object$indices[startsWith(names(object$indices), "Panel ")]
  rows <- lapply(names(tables), function(key) {
    t <- tables[[key]]
    data.frame(table = key, column = names(t),
               mean = vapply(t, function(v) mean(v[is.finite(v)]), 0),
               missing = vapply(t, function(v) sum(!is.finite(v)), 0L),
               stringsAsFactors = FALSE, row.names = NULL)
  })
  structure(list(columns = do.call(rbind, rows), warnings = object$warnings),
            class = "summary.effsuite_malmquist")
}

print.summary.effsuite_malmquist <- function(x, digits = getOption("digits"), ...) {
  cat("Arithmetic means of the panel index columns over the units:\n")
  print(x$columns, digits = digits, ...)
  invisible(x)
}

as.data.frame.effsuite_malmquist <- function(x, row.names = NULL, optional = FALSE, ...) {
  x$tidy
}

print.effsuite_compare <- function(x, digits = getOption("digits"), ...) {
  cat("Comparison of efficiency scores\n\n")
  print(x$tests, digits = digits, ...)
  .show_warnings(x)
  invisible(x)
}

summary.effsuite_compare <- function(object, ...) {
  rows <- object$tests[object$tests$H0 != "Critical", , drop = FALSE]
  pairs <- unique(rows[, c("H0", "HAlt")])
  statistics <- unique(rows$statistic)
  table <- matrix(NA_real_, nrow(pairs), length(statistics),
                  dimnames = list(paste(pairs$H0, pairs$HAlt, sep = " vs "), statistics))
  key <- paste(rows$H0, rows$HAlt, sep = " vs ")
  table[cbind(match(key, rownames(table)), match(rows$statistic, statistics))] <- rows$value
  structure(list(pairs = as.data.frame(table, check.names = FALSE)),
            class = "summary.effsuite_compare")
}

print.summary.effsuite_compare <- function(x, digits = getOption("digits"), ...) {
  cat("One row per pair of score columns:\n")
  print(x$pairs, digits = digits, ...)
  invisible(x)
}

as.data.frame.effsuite_compare <- function(x, row.names = NULL, optional = FALSE, ...) {
  x$tests
}
