#pragma once
// Failures of reading or writing a document file; the message names the file's problem.
#include "Errors.h"

class EDocumentError : public EError {
public:
    using EError::EError;
};

// The password does not open the file (the file itself may be sound).
class EPasswordError : public EDocumentError {
public:
    using EDocumentError::EDocumentError;
};
