#pragma once
// The local database module. The running program keeps its clients on the
// server and never opens a local database; the module is created at start-up
// with the other modules.
class TdmDB {
public:
    TdmDB() = default;
};

extern TdmDB *dmDB;
