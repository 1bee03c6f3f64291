/*
 * Decodes application/x-www-form-urlencoded text into an ordered list of name and value pairs.
 * Parse splits the body on '&' and then on the first '=', runs both halves through PercentDecode
 * with '+' read as a blank, and adds each pair with Add. Repeated names are all kept, and Has and
 * Get search the list from the front, so Get returns the first value sent.
 */
#include "RequestFields.h"

#include "HexDigit.h"

std::string PercentDecode(const std::string &s, bool plusIsSpace)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // A '%' is decoded only when two characters follow it and both are hex digits. Otherwise
        // it is copied as it stands: "%4" and "%4G" both pass through unchanged.
        if (c == '%' && i + 2 < s.size()) {
            const int hi = HexDigitValue(s[i + 1]);
            const int lo = HexDigitValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += char(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}

TFormFields TFormFields::Parse(const std::string &body)
{
    TFormFields f;
    size_t start = 0;
    // The '<=' gives the text after the last '&' its own turn. An empty body, "a&&b" and a
    // trailing '&' produce empty parts, and empty parts are skipped.
    while (start <= body.size()) {
        size_t amp = body.find('&', start);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string part = body.substr(start, amp - start);
        if (!part.empty()) {
            const size_t eq = part.find('=');
            // Without '=', substr(0, npos) takes the whole part as the name and the value is
            // empty, so "flag" becomes ("flag", "").
            const std::string name = part.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : part.substr(eq + 1);
            f.Add(PercentDecode(name, true), PercentDecode(value, true));
        }
        start = amp + 1;
    }
    return f;
}

bool TFormFields::Has(const std::string &name) const
{
    for (const auto &p : m_fields)
        if (p.first == name)
            return true;
    return false;
}

std::string TFormFields::Get(const std::string &name) const
{
    for (const auto &p : m_fields)
        if (p.first == name)
            return p.second;
    return std::string();
}
