#pragma once
// A single forecast together with what it was run with. Views, reports and the
// audit export draw from this record, never from the client or settings that
// happen to be current later.
#include "CalcRecords.h"
#include "ClientRecords.h"
#include "ResultRecords.h"

struct TSingleForecastRun : TSingleForecastData {
    // Taken where the request is sent.
    TProjectionParams Params; // the parameters as posted
    TClientSummary Entry;     // the client's list entry; its record is Entry.Details
    float y = 0;              // the partner's age in years (TdmAPI::y)
    bool bolCouple = false;   // TdmAPI::bolCouple; the entry's own flag is Entry.bolCouple
    // The working record and settings of TdmAPI that the parameters are built
    // from, when the forecast is for the current client (else left empty).
    TClientInfo ClientInfo;
    TSimulation SimDetails;
    // The reply.
    QString Reply;            // as received
    QString Audit;            // the audit table, line breaks restored (heading line first)
    QString ClientDetails;    // the client details text, line breaks restored

    // False for a run that was never made (or was cleared).
    bool HasResult() const { return !Params.ClientID.isEmpty(); }
};
