// Text forms of numbers shared by every reader and writer of the suite, and the decimal mark of
// the user's locale.
#pragma once

#include <string>
#include <string_view>

// The decimal mark used by the CSV reader and by the text form of floating values. A program
// takes it from the environment's numeric locale when it starts (InitDecimalSeparatorFromLocale);
// tests set it directly.
char DecimalSeparator();
void SetDecimalSeparator(char mark);
void InitDecimalSeparatorFromLocale();

// The general text form of a double: empty for a missing value (NaN), "INF" / "-INF" for the
// infinities, otherwise at most 15 significant digits without trailing zeros, in fixed notation
// unless the magnitude is below 0.0001 or at least 1E15, where it is scientific with an upper-case
// E, no plus sign and no leading zeros in the exponent (1E-5, 1.5E20). The decimal mark is
// `mark`, by default DecimalSeparator().
std::string FloatText(double value);
std::string FloatText(double value, char mark);

// The text form of an integer element: fixed notation with six decimals and a point,
// right-aligned in a field of ten characters, wider when the number needs it.
std::string IntegerText(double value);

// Parses a decimal number: optional blanks around it, optional sign, digits with an optional
// decimal `mark`, optional exponent (E or e, optional sign). "INF" and "-INF" (any case) read as
// the infinities that FloatText writes. Returns false for anything else, leaving `value` alone.
bool TryParseNumber(std::string_view text, char mark, double& value);

// As TryParseNumber, but raises EConvertError "'text' is not a valid floating point value".
double ParseNumber(std::string_view text, char mark);

// The cell of a CSV line for `text`: quoted, with inner quotes doubled, when it holds a comma, a
// double quote or a character from code 1 to the blank; otherwise as it is.
std::string CsvCell(std::string_view text);

// A file name built from file contents or labels, made safe: path separators, "..", and control
// characters become "_", so that the name stays in the current folder and is a valid name.
std::string SafeFileName(std::string_view name);

// Compares texts without regard to the case of ASCII letters, as the platform's text sort does:
// negative, zero or positive as `a` sorts before, with or after `b`.
int CompareText(std::string_view a, std::string_view b);
// The texts are the same but for the case of ASCII letters (names and words of the command
// lines, variable names).
bool SameText(std::string_view a, std::string_view b);
