// Process and simulator streams: the mass flows of every process stream,
// and of the simulator case objects that the simulator and system streams
// name, follow the capacity.
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "context/decisions.h"
#include "context/module_state.h"
#include "context/report_line.h"
#include "pgwin.h"
#include "textnum32.h"
#include "ze_scale.h"

namespace {

constexpr const char* kSimCaseName = "Run1";
constexpr int kSimulatorType = 4;

// In the order they are handled.
constexpr const char* kMassFlows[] = {"Total Mass Flow", "Liquid Mass Flow", "Vapor Mass Flow",
                                      "Solid Mass Flow"};

enum : long {
  kClassProcessStreams = 0,
  kClassSimulatorStreams = 3005,
  kClassSystemStreams = 3205,
  kClassSimulatorObjects = 705,
  kClassSystemObjects = 905,
};

void WriteHeading(CzeScale& ctx, const char* heading) {
  zescale::FormatLine(ctx, "%s", heading);
  ctx.AddToReport(0);
}

// Calls `handle` with each stream of a class that can be instantiated; each
// stream is destroyed before the next is opened.
template <typename Handle>
void ForEachStream(CzeScale& ctx, CzeObjectInfoNode& node, long streamClass, Handle handle) {
  const std::unique_ptr<TList> streams(ctx.m_pProject->GetStreams(streamClass));
  if (!streams) return;
  for (int i = 0; i < streams->GetCount(); ++i) {
    node.Load(streams->GetAt(i));
    const std::unique_ptr<CzeProjectObject> stream(node.InstantiateStream(*ctx.m_pProject, 0));
    if (stream) handle(*stream);
  }
}

// The case objects that one ScaleStreams call has scaled, by class and name
// (as the case finds them).
using ScaledObjects = std::set<std::pair<long, std::string>>;

// A simulator or system stream holds no flows of its own: its "Type" names
// the object of the simulator case that does. An object that several
// streams name is scaled once, for the first of them: its flows follow the
// capacity as every other flow does.
void ScaleCaseObjects(CzeScale& ctx, CzeObjectInfoNode& node, CzeSimCase& simCase, long streamClass,
                      long objectClass, double factor, ScaledObjects& scaled) {
  ForEachStream(ctx, node, streamClass, [&](CzeProjectObject& stream) {
    char type[128] = "";
    stream.GetValue("Type", type);
    const std::unique_ptr<CzeSimCaseObject> object(
        new (std::nothrow) CzeSimCaseObject(type, objectClass, simCase, 0));
    if (!object || !object->IsValid()) return;
    if (!scaled.emplace(objectClass, object->ObjectName()).second) return;
    ctx.ScaleOneStream(object.get(), factor);
  });
}

}  // namespace

int CzeScale::ScaleStreams(double factor) {
  zescale::AdvanceProgress(1);
  status_write(zescale::ProgressNow(), 3, "");
  status_write(zescale::ProgressNow(), 4, "Scaling up process streams");
  WriteHeading(*this, "\n\nAll Streams\n");
  // Without a project there are no streams; the headings still say what
  // was looked at.
  const bool hasProject = m_pProject != nullptr && m_pProject->IsValid();

  CzeObjectInfoNode node(nullptr, nullptr, nullptr, 0, 0, nullptr);
  if (hasProject) {
    ForEachStream(*this, node, kClassProcessStreams,
                  [&](CzeProjectObject& stream) { ScaleOneStream(&stream, factor); });
  }

  status_write(zescale::ProgressNow(), 4, "Scaling up process simulator streams");
  WriteHeading(*this, "\n\nSimulator Streams\n");
  CzeSimCase simCase(nullptr, kSimCaseName, m_pszProjectName, m_pszScenarioName, 0, kSimulatorType);
  if (!hasProject || !simCase.IsValid()) return 1;

  ScaledObjects scaled;
  ScaleCaseObjects(*this, node, simCase, kClassSimulatorStreams, kClassSimulatorObjects, factor,
                   scaled);
  status_write(zescale::ProgressNow(), 4, "Scaling up process streams");
  WriteHeading(*this, "\n\nSystem/Simulator Streams\n");
  ScaleCaseObjects(*this, node, simCase, kClassSystemStreams, kClassSystemObjects, factor, scaled);
  return 1;
}

// A flow read through inheritance is stored on the object itself, in the
// units it was read in.
int CzeScale::ScaleOneStream(CzeObject* object, double factor) {
  if (object == nullptr) return 1;
  zescale::PlaceScope place(*this);
  if (place) {
    const bool caseObject = dynamic_cast<CzeSimCaseObject*>(object) != nullptr;
    place->kind = caseObject ? ZeObjectKind::kSimulatorObject : ZeObjectKind::kStream;
    place->area = {};
    place->component = {};
    place->made = caseObject ? std::string(kSimCaseName) + " / " : std::string();
    place->made += object->ObjectName();
    place->NameMade();
  }
  if (auto* values = dynamic_cast<CzeValueObject*>(object)) {
    for (const char* name : kMassFlows) {
      char units[128] = "";
      double value = 0;
      if (!values->GetValueWithInheritance(name, value, units, 0)) continue;
      const double scaled = ScaleEquation(value, 1, 0, factor);
      values->SetValue(name, scaled, units, 0);
      if (place) {
        // A flow read through inheritance is the stream's value before.
        zescale::DecisionValue before;
        before.SetNumber(value, units);
        zescale::DecisionValue after;
        after.Read(*values, name);
        ZeDecision decision;
        decision.hasLaw = true;
        decision.lawValue = scaled;
        decision.hasExponent = true;
        decision.exponent = 1;
        zescale::Tell(*this, zescale::ScaledOrUnchanged(before, after), name, before, after,
                      decision);
      }
    }
  }
  zescale::FormatLine(*this, "\nStream|%s", object->ObjectName());
  AddToReport(0);
  return 1;
}
