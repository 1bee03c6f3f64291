#include "ClientFields.h"
#include "Models.h"
#include "ModelsInternal.h"
#include "Standin.h"

namespace {

// A modelling reply about a stored client, once the request has passed the checks.
template <class Model> TReply forClient(TStandin &standin, const TFormFields &f, Model model)
{
    TClientRow row;
    TUser owner;
    TReply refusal;
    if (!standin.CheckClientRequest(f, row, owner, refusal))
        return refusal;
    return model(row);
}

// The demography models need dates of birth they can read (the partner's only for a couple).
bool readableDates(const TFormFields &f, TReply &refusal)
{
    int days = 0;
    for (const char *field : {"c_dob", "p_dob"}) {
        if (std::string(field) == "p_dob" && f.Get("c_couple") != "1")
            continue;
        if (!models::IsoDateToDays(f.Get(field), days)) {
            refusal = TReply::Text(std::string("Request refused: ") + field + " is not a date (YYYY-MM-DD)", 400);
            return false;
        }
    }
    return true;
}

template <class Model> TReply forDemography(TStandin &standin, const TFormFields &f, Model model)
{
    TReply refusal;
    if (!standin.CheckDemographyRequest(f, refusal) || !readableDates(f, refusal))
        return refusal;
    return TReply::Text(model(f));
}

} // namespace

TReply TStandin::SingleForecast(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) { return TReply::Json(SingleForecastReply(row, f)); });
}

TReply TStandin::Efficacy(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) { return TReply::Json(EfficacyReply(row, f)); });
}

TReply TStandin::SusCon(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) { return TReply::Json(SusConReply(row, f)); });
}

TReply TStandin::GetSusConsParams(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) {
        return TReply::Json(models::SusConsParamsReply(m_store.GetSusConsParams(row.client_id)));
    });
}

TReply TStandin::UpdateSusConsParams(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) {
        std::map<std::string, std::string> values;
        for (const char *name : kSusConsParamNames)
            values[name] = f.Get(std::string("s") + name);
        values["DesiredConsumption"] = f.Get("DesiredConsumption");
        if (!m_store.SaveSusConsParams(row.client_id, values))
            return TReply::Text("Client parameters not updated: the database refused them", 500);
        return TReply::Text("Client parameters updated");
    });
}

TReply TStandin::LifeExpectancy(const TFormFields &f) { return forDemography(*this, f, LifeExpectancyReply); }

TReply TStandin::DemographicSims(const TFormFields &f) { return forDemography(*this, f, DemographicSimsReply); }
