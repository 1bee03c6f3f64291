#include "InputChecks.h"
#include "Models.h"
#include "ModelsInternal.h"
#include "Standin.h"
#include "StoreColumns.h"

namespace {

// A modelling reply about a stored client, once the request has passed the checks.
template <class Model> TReply forClient(TStandin &standin, const TFormFields &f, Model model)
{
    TClientRow row;
    TUser owner;
    TReply refusal;
    // The model runs only after this call has filled `row`. On refusal the reply comes back
    // exactly as CheckClientRequest built it.
    if (!standin.CheckClientRequest(f, row, owner, refusal))
        return refusal;
    return model(row);
}

// A code refusal gets status 400 with CodeRefusal's text. The model's output goes out as a plain
// text reply, not through TReply::Json.
template <class Model>
TReply forDemography(TStandin &standin, const std::string &resource, const TFormFields &f, Model model)
{
    TReply refusal;
    if (!standin.CheckDemographyRequest(f, refusal))
        return refusal;
    if (const std::string bad = CodeRefusal(resource, f); !bad.empty())
        return TReply::Text(bad, 400);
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
        // A client with no saved parameters gets whatever GetSusConsParams returns for no row,
        // which is an empty map.
        return TReply::Json(models::SusConsParamsReply(m_store.GetSusConsParams(row.client_id)));
    });
}

TReply TStandin::UpdateSusConsParams(const TFormFields &f)
{
    return forClient(*this, f, [&](const TClientRow &row) {
        std::map<std::string, std::string> values;
        // Each parameter is read from the form under its name with an "s" in front.
        // DesiredConsumption is read without the prefix. The save replaces the whole row, so a
        // parameter missing from the form is stored as whatever Get yields.
        for (const char *name : kSusConsParamNames)
            values[name] = f.Get(std::string("s") + name);
        values["DesiredConsumption"] = f.Get("DesiredConsumption");
        if (!m_store.SaveSusConsParams(row.client_id, values))
            return TReply::Text("Client parameters not updated: the database refused them", 500);
        return TReply::Text("Client parameters updated");
    });
}

TReply TStandin::LifeExpectancy(const TFormFields &f)
{
    return forDemography(*this, "demography/lifeexpectancy", f, LifeExpectancyReply);
}

TReply TStandin::DemographicSims(const TFormFields &f)
{
    return forDemography(*this, "demography/demographicsims", f, DemographicSimsReply);
}
