#pragma once
// The value of a hexadecimal digit, either case, as HTTP's chunk sizes and
// percent-encoding write them.

// 0 to 15; -1 for a character that is no hex digit.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
