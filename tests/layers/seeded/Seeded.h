// A file that breaks the rule, so that the check is seen to fail.
#include <QString>
#include <QPushButton>
