#pragma once
// The stand-in's modelling: simple, deterministic (a fixed seed per request)
// and plausible. See MODELS.md beside this file.
#include "RequestFields.h"
#include "Store.h"

#include <string>

// Replies of the modelling resources for a stored client and the request's fields.
std::string SingleForecastReply(const TClientRow &client, const TFormFields &request);
std::string EfficacyReply(const TClientRow &client, const TFormFields &request);
std::string SusConReply(const TClientRow &client, const TFormFields &request);
std::string LifeExpectancyReply(const TFormFields &request);
std::string DemographicSimsReply(const TFormFields &request);

// One reply of each kind for a fixed sample client, written as files into `dir`
// (the fuzzers' seed corpus). Returns 0 on success.
int DumpSampleReplies(const std::string &dir);
