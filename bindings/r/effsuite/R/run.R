# Running the programs: command lines from arguments, data frames to data files, the run's
# messages and exit code to R conditions.

# The exit codes of the programs' command lines.
.finished <- 0L
.checks_failed <- 1L
.usage <- 2L
.no_value <- 4L

.names <- function(value) {
  if (is.null(value)) character() else as.character(unlist(value, use.names = FALSE))
}

# An error of the run, of class effsuite_error (a data or usage error also effsuite_data_error).
.error <- function(text, data = FALSE) {
  classes <- c(if (data) "effsuite_data_error", "effsuite_error", "error", "condition")
  stop(structure(class = classes, list(message = text, call = NULL)))
}

# A keyword's value as text items: TRUE/FALSE as true/false, whole numbers without an exponent or
# decimals, other numbers to 15 significant digits.
.items <- function(value) {
  if (is.logical(value)) return(ifelse(value, "true", "false"))
  if (is.numeric(value)) {
    return(vapply(value, function(v) {
      if (is.finite(v) && v == round(v) && abs(v) < 1e15) format(v, scientific = FALSE)
      else format(v, digits = 15)
    }, ""))
  }
  as.character(unlist(value, use.names = FALSE))
}

.arguments <- function(command, options) {
  options <- options[!vapply(options, is.null, logical(1))]
  if (length(options) == 0) return(character())
  if (is.null(names(options)) || any(names(options) == ""))
    .error(paste0(command, ": every further argument must be named"), data = TRUE)
  values <- lapply(options, function(v) unname(vapply(.items(v), as.character, "")))
  tryCatch(core_arguments(command, names(options), unname(values)),
           error = function(e) .error(conditionMessage(e), data = TRUE))
}

# A table the programs can read: a data frame or matrix with units as row names.
.table_from <- function(data, what) {
  if (is.matrix(data)) {
    units <- rownames(data)
    data <- as.data.frame(data, stringsAsFactors = FALSE)
    if (is.null(units)) rownames(data) <- NULL
    if (!is.null(units) && anyDuplicated(units)) {
      .error(sprintf("%s: unit '%s' appears twice; unit names must be unique", what,
                     units[anyDuplicated(units)]), data = TRUE)
    }
  }
  if (!is.data.frame(data))
    .error(sprintf("%s: give a data frame, a matrix or a data file's path, not %s", what,
                   class(data)[1]), data = TRUE)
  data
}

# Refuses what the programs cannot read from a table, naming the unit and the variable.
.check_table <- function(table, used, what) {
  names <- names(table)
  twice <- unique(names[duplicated(names)])
  if (length(twice)) .error(sprintf("%s: column '%s' appears twice", what, twice[1]), data = TRUE)
  units <- rownames(table)
  for (name in used) {
    if (!name %in% names)
      .error(sprintf("%s: there is no column '%s' (the columns are %s)", what, name,
                     paste0("'", names, "'", collapse = ", ")), data = TRUE)
    column <- table[[name]]
    numeric <- is.numeric(column) && !is.logical(column)
    values <- if (numeric) as.double(column) else suppressWarnings(as.double(as.character(column)))
    if (is.logical(column)) values[] <- NA
    bad <- !is.finite(values)
    if (any(bad)) {
      k <- which(bad)[1]
      raw <- if (is.factor(column)) as.character(column[k]) else column[k]
      kind <- if (numeric) "not a finite number" else "not a number"
      .error(sprintf("%s: the value %s of variable '%s' for unit '%s' is %s", what,
                     if (is.character(raw) || is.factor(column)) paste0("'", raw, "'")
                     else format(raw), name, units[k], kind), data = TRUE)
    }
  }
}

.check_roles <- function(roles) {
  where <- character()
  for (role in names(roles)) {
    for (name in roles[[role]]) {
      if (!is.na(where[name]) && where[name] != role)
        .error(sprintf("column '%s' is named as %s and as %s", name, where[name], role),
               data = TRUE)
      where[name] <- role
    }
  }
}

.safe <- function(name) {
  safe <- trimws(gsub("[\\\\/:*?\"<>|[:cntrl:]]", "_", as.character(name)))
  if (identical(safe, "")) "data" else safe
}

# Writes the columns of `table` as a data file the programs read, every number to the last bit.
.write_table <- function(table, columns, path, title) {
  values <- matrix(0, nrow(table), length(columns))
  for (j in seq_along(columns)) {
    column <- table[[columns[j]]]
    values[, j] <- if (is.numeric(column)) as.double(column)
                   else as.double(as.character(column))
  }
  core_write_data(path, gsub("\n", " ", title), "unit", rownames(table), columns, values)
}

.is_path <- function(data) is.character(data) && length(data) == 1 && is.null(dim(data))

# The path of the data file a run reads: a path as given, or a table written to `scratch` after
# its checks, holding the columns of the roles (or every column) and `extra`.
.data_file <- function(data, roles, extra, scratch, name, what) {
  if (.is_path(data)) return(normalizePath(data, mustWork = FALSE))
  table <- .table_from(data, what)
  .check_roles(roles)
  named <- unlist(roles, use.names = FALSE)
  used <- if (length(named)) names(table)[names(table) %in% c(named, extra)] else names(table)
  .check_table(table, c(used, setdiff(named, names(table))), what)
  path <- file.path(scratch, paste0(.safe(name), ".csv"))
  .write_table(table, used, path, name)
  path
}

.side_file <- function(table, key, scratch, name) {
  if (is.null(table)) return(NULL)
  if (.is_path(table)) return(normalizePath(table, mustWork = FALSE))
  frame <- .table_from(table, key)
  .check_table(frame, names(frame), key)
  path <- file.path(scratch, paste0(.safe(name), " ", key, ".csv"))
  .write_table(frame, names(frame), path, paste(name, key))
  path
}

# The run's messages (its warnings and errors, which the command line says after the program's
# name), without its status texts; a scratch data file is named as the caller named the table it
# holds.
.messages <- function(err, program, names) {
  lines <- strsplit(gsub("\r", "\n", err, fixed = TRUE), "\n", fixed = TRUE)[[1]]
  lines <- trimws(gsub("\033\\[K", "", lines))
  lines <- lines[lines != "" & !startsWith(lines, paste0("Try '", program, " --help'"))]
  for (path in names(names)) {
    lines <- gsub(paste0("the ([a-z]+ )?file ", .quote_regex(path)), names[[path]], lines)
    lines <- gsub(path, names[[path]], lines, fixed = TRUE)
  }
  prefix <- paste0(program, ": ")
  said <- startsWith(lines, prefix)
  if (any(said)) substring(lines[said], nchar(prefix) + 1) else lines
}

.quote_regex <- function(text) gsub("([][{}()+*^$|\\\\?.])", "\\\\\\1", text)

# A progress function: the caller's, or a text progress bar in an interactive session.
.progress <- function(progress) {
  if (is.function(progress)) {
    # An error of the caller's function comes back as its message, which stops the run.
    return(function(done, total) {
      tryCatch({
        progress(done, total)
        NULL
      }, error = function(e) conditionMessage(e))
    })
  }
  if (!isTRUE(progress)) return(NULL)
  bar <- NULL
  function(done, total) {
    if (is.null(bar)) bar <<- utils::txtProgressBar(min = 0, max = max(total, 1), style = 3)
    utils::setTxtProgressBar(bar, done)
    if (done >= total) close(bar)
  }
}

.run <- function(program, args, write_to, progress, names = character()) {
  scratch <- tempfile("effsuite-")
  dir.create(scratch)
  on.exit(unlink(scratch, recursive = TRUE), add = TRUE)
  folder <- scratch
  if (!is.null(write_to)) {
    dir.create(write_to, showWarnings = FALSE, recursive = TRUE)
    folder <- normalizePath(write_to)
  }
  result <- core_run(program, args, folder, .progress(progress))
  messages <- .messages(result$err, program, names)
  code <- result$code
  text <- if (length(messages)) paste(messages, collapse = "\n")
          else sprintf("%s stopped with exit code %d", program, code)
  if (code %in% c(.checks_failed, .usage)) .error(text, data = TRUE)
  if (!code %in% c(.finished, .no_value)) .error(text)
  for (message in messages) {
    if (code == .no_value || grepl("warning|missing", message, ignore.case = TRUE))
      warning(message, call. = FALSE)
  }
  files <- character()
  if (!is.null(write_to)) {
    out <- strsplit(result$out, "\n", fixed = TRUE)[[1]]
    files <- file.path(folder, out[out != ""])
  }
  list(result = result, messages = messages, files = files)
}
