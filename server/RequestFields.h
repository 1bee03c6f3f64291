#pragma once
// Form fields of a request body, in the order they were sent.
#include <string>
#include <utility>
#include <vector>

class TFormFields {
public:
    static TFormFields Parse(const std::string &urlEncoded);
    const std::vector<std::pair<std::string, std::string>> &All() const { return m_fields; }
    bool Has(const std::string &name) const;
    // The first value of `name`, or "" when it was not sent.
    std::string Get(const std::string &name) const;
    void Add(const std::string &name, const std::string &value) { m_fields.emplace_back(name, value); }

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

std::string PercentDecode(const std::string &s, bool plusIsSpace);
