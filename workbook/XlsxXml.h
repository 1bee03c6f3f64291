#pragma once
// Small pugixml helpers shared by the workbook engine: names without their
// namespace prefix, children found or inserted where the schema orders them.
#include <pugixml.hpp>

#include <QString>

#include <cstring>
#include <string>

namespace xlsx {

inline const char *localName(const pugi::xml_node &n)
{
    const char *name = n.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}
inline bool isNamed(const pugi::xml_node &n, const char *local) { return std::strcmp(localName(n), local) == 0; }
// The namespace prefix of an element with its colon ("x:"), or "".
inline std::string prefixOf(const pugi::xml_node &n)
{
    const char *name = n.name();
    const char *colon = std::strchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) : std::string();
}
inline std::string qname(const pugi::xml_node &parent, const char *local) { return prefixOf(parent) + local; }

// The first child of that local name, or an empty node.
pugi::xml_node child(const pugi::xml_node &parent, const char *local);
// The first child of that local name; inserted where the schema orders it when missing.
pugi::xml_node ensureChild(pugi::xml_node parent, const char *local);
// Inserts a new child where the schema orders it: after every sibling that the
// schema puts before it or beside it.
pugi::xml_node insertChild(pugi::xml_node parent, const char *local);
void removeChildren(pugi::xml_node parent, const char *local);
// The element children of a list: the one at `index` (from 0, or an empty node), and how many.
pugi::xml_node nth(pugi::xml_node list, int index);
int elementCount(pugi::xml_node list);

inline QString qs(const char *s) { return QString::fromUtf8(s); }
inline std::string us(const QString &s) { return s.toStdString(); }
void setAttr(pugi::xml_node n, const char *name, const QString &value);
void setAttr(pugi::xml_node n, const char *name, const char *value);
void setAttr(pugi::xml_node n, const char *name, int value);
void setAttr(pugi::xml_node n, const char *name, double value);
std::string numberText(double v);

// The serialised text of a node, for finding equal records.
std::string nodeKey(const pugi::xml_node &n);

} // namespace xlsx
