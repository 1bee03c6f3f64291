#pragma once
// How deep the elements of a parsed XML tree stand, for the readers of the
// documents and the workbooks: a reader that walks a tree by recursion, or an
// XML library that frees one so, runs out of stack on a file nested deep
// enough. Written over the library's node handle (pugixml's xml_node: parent,
// first_child, next_sibling, a null node false), which core does not link.

// Whether an element stands more than `limit` levels below `root`; `isElement`
// tells elements from text. Looked for without recursion, and no further than
// the first such element.
template <class Node, class IsElement>
bool NestedDeeperThan(const Node &root, int limit, IsElement isElement)
{
    int depth = 0;
    for (auto n = root.first_child(); n;) {
        if (isElement(n) && depth >= limit)
            return true;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        if (n == root)
            break;
        n = n.next_sibling();
    }
    return false;
}
