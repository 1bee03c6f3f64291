#pragma once
// What the stand-in refuses before any handler or model sees it: bytes that
// are not UTF-8, numbers that are no plain decimals or lie outside their
// field's range, codes outside their field's codes, control characters in
// e-mail addresses and a new user's malformed address.
#include "RequestFields.h"

#include <string>
#include <string_view>

bool IsUtf8(std::string_view text);
// Digits with an optional sign, point and exponent: no hexadecimal, "inf" or "nan".
bool IsPlainNumber(std::string_view text);

// The range of a numeric field (record and request names alike); false when
// `name` is no numeric field.
struct TNumberRange {
    double lo, hi;
    bool list;             // a comma list of such numbers
    bool whole = false;    // digits only, with an optional sign
    bool unfilled = false; // -999 (a number's whole part) stands for none saved
};
bool NumberRangeOf(const std::string &name, TNumberRange &range);

// "" when every numeric field of `f` (empty ones aside) is a plain number in
// its range; otherwise a refusal naming the first field that is not.
std::string NumberRefusal(const TFormFields &f);
// "" when every field name and value is UTF-8.
std::string Utf8Refusal(const std::string &resource, const TFormFields &f);
// "" when no e-mail field of the request holds a control character (a line
// break), and a new user's address is one the program itself accepts.
std::string EmailRefusal(const std::string &resource, const TFormFields &f);
bool HasControlCharacter(std::string_view text);
// "" when every coded field of the request (gender, health, super fund, age
// pension, the couple flag) holds one of its field's codes and every date of
// birth lies from 1900-01-01 to today; otherwise a refusal naming the first
// field that does not.
std::string CodeRefusal(const std::string &resource, const TFormFields &f);
