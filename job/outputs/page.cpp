#include "page.h"

#include <fcntl.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>

#include "text.h"
#include "textnum32.h"
#include "values.h"

namespace zejob {

namespace {

using Json = nlohmann::json;
using zecli::ExactNumber;

// The change table's columns, as scale.csv names them.
const char* const kColumns[] = {"area",      "object",    "attribute", "old_value",
                                "new_value", "old_units", "units",     "currency",
                                "status",    "law_value", "limit",     "note"};

// The page is written to its file a megabyte at a time.
constexpr std::size_t kBufferSize = 1 << 20;

const char kStyle[] = R"(
:root { color-scheme: light; }
body { font: 14px/1.4 system-ui, sans-serif; margin: 1.5em; color: #1b1b1b; }
h1 { font-size: 1.5em; margin: 0 0 .5em; }
h2 { font-size: 1.15em; margin: 1.6em 0 .5em; border-bottom: 1px solid #ccc; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; margin: .3em 0; }
th, td { border: 1px solid #d0d0d0; padding: 2px 5px; text-align: left; vertical-align: top;
  overflow-wrap: anywhere; }
th { background: #f0f0f0; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
table.run { width: auto; max-width: 100%; }
table.run th { width: 12em; }
tr.held td { background: #ffe0a8; }
tr.held td.status { font-weight: bold; color: #8a3c00; }
.none { color: #666; font-style: italic; }
svg { max-width: 100%; height: auto; display: block; margin: .3em 0; }
svg text { font: 12px system-ui, sans-serif; }
.controls { margin: .4em 0; display: flex; flex-wrap: wrap; gap: .6em; align-items: center; }
.controls button, .controls select, .controls input { font: inherit; }
#changes th { cursor: pointer; }
#changes th.sorted-up::after { content: " \25B2"; }
#changes th.sorted-down::after { content: " \25BC"; }
@page { size: A4; margin: 12mm; }
@media print {
  body { margin: 0; font-size: 8pt; }
  .controls { display: none; }
  thead { display: table-header-group; }
  tr, svg { break-inside: avoid; }
  h2 { break-after: avoid; }
  tr.held td { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
)";

// Sorting, filtering and paging of the change table. The rows are the
// table's own (a short table) or the data block's (a long one); either way
// the script shows one page of them at a time and writes cells as text.
const char kScript[] = R"(
(function () {
  'use strict';
  var table = document.getElementById('changes');
  if (!table) return;
  var body = table.tBodies[0];
  var block = document.getElementById('change-data');
  var rows, cell, staticRows = !block;
  if (block) {
    // A row names a text of a column that repeats by its number in the
    // column's list (both units columns share one), where the text is not
    // written whole; a whole text joins the list. The empty cells that end
    // a row are left out.
    rows = JSON.parse(block.textContent);
    var units = [], dict = [[], [], [], null, null, units, units, [], []];
    for (var k = 0; k < rows.length; k++) {
      var r = rows[k];
      for (var i = 0; i < dict.length; i++) {
        if (dict[i] && typeof r[i] === 'string') r[i] = dict[i].push(r[i]) - 1;
      }
    }
    cell = function (r, i) {
      var v = r[i];
      return v === undefined ? '' : dict[i] ? dict[i][v] : v;
    };
  } else {
    rows = [];
    for (var k = 0; k < body.rows.length; k++) {
      var texts = [], cells = body.rows[k].cells;
      for (var c = 0; c < cells.length; c++) texts.push(cells[c].textContent);
      rows.push(texts);
    }
    cell = function (r, i) { return r[i]; };
  }
  var AREA = 0, STATUS = 8, NUMERIC = [3, 4, 9, 10], COLUMNS = 12;
  var pageSize = 100, page = 0, view = rows, sortColumn = -1, sortUp = true;

  function distinct(i) {
    var seen = {}, list = [];
    for (var k = 0; k < rows.length; k++) {
      var v = cell(rows[k], i);
      if (!Object.prototype.hasOwnProperty.call(seen, v)) { seen[v] = 1; list.push(v); }
    }
    return list.sort();
  }
  function select(label, values) {
    var s = document.createElement('select');
    s.setAttribute('aria-label', label);
    var all = document.createElement('option');
    all.value = ''; all.textContent = 'every ' + label; s.appendChild(all);
    values.forEach(function (v) {
      var o = document.createElement('option'); o.value = v; o.textContent = v; s.appendChild(o);
    });
    return s;
  }
  function button(text) {
    var b = document.createElement('button'); b.type = 'button'; b.textContent = text; return b;
  }
  var controls = document.createElement('div');
  controls.className = 'controls';
  var areaSelect = select('area', distinct(AREA));
  var statusSelect = select('status', distinct(STATUS));
  var search = document.createElement('input');
  search.type = 'search'; search.placeholder = 'object or attribute contains';
  search.setAttribute('aria-label', 'object or attribute contains');
  var first = button('\u00AB first'), prev = button('\u2039 previous');
  var next = button('next \u203A'), last = button('last \u00BB');
  var shown = document.createElement('span');
  shown.id = 'changes-shown';
  [areaSelect, statusSelect, search, first, prev, next, last, shown].forEach(function (e) {
    controls.appendChild(e);
  });
  table.parentNode.insertBefore(controls, table);

  function number(text) { return text === '' ? NaN : Number(text); }
  function compare(a, b) {
    var x = cell(a, sortColumn), y = cell(b, sortColumn);
    if (NUMERIC.indexOf(sortColumn) >= 0) {
      var nx = number(x), ny = number(y);
      if (!isNaN(nx) && !isNaN(ny)) return nx - ny;
      if (!isNaN(nx)) return -1;
      if (!isNaN(ny)) return 1;
    }
    return x < y ? -1 : x > y ? 1 : 0;
  }
  function refilter() {
    var area = areaSelect.value, status = statusSelect.value;
    var text = search.value.toLowerCase();
    view = rows.filter(function (r) {
      return (area === '' || cell(r, AREA) === area) &&
        (status === '' || cell(r, STATUS) === status) &&
        (text === '' || cell(r, 1).toLowerCase().indexOf(text) >= 0 ||
         cell(r, 2).toLowerCase().indexOf(text) >= 0);
    });
    if (sortColumn >= 0) {
      view = view.map(function (r, k) { return [r, k]; });
      view.sort(function (a, b) { return (sortUp ? 1 : -1) * compare(a[0], b[0]) || a[1] - b[1]; });
      view = view.map(function (p) { return p[0]; });
    }
    page = 0;
    render(false);
  }
  function render(all) {
    var pages = Math.max(1, Math.ceil(view.length / pageSize));
    page = Math.min(Math.max(page, 0), pages - 1);
    var from = all ? 0 : page * pageSize;
    var to = all ? view.length : Math.min(view.length, from + pageSize);
    var fragment = document.createDocumentFragment();
    for (var k = from; k < to; k++) {
      var r = view[k], tr = document.createElement('tr');
      for (var i = 0; i < COLUMNS; i++) {
        var td = document.createElement('td');
        td.textContent = cell(r, i);
        if (NUMERIC.indexOf(i) >= 0) td.className = 'n';
        if (i === STATUS) td.className = 'status';
        tr.appendChild(td);
      }
      if (cell(r, STATUS).indexOf('held') === 0) tr.className = 'held';
      fragment.appendChild(tr);
    }
    body.textContent = '';
    body.appendChild(fragment);
    shown.textContent = view.length === 0 ? 'no rows' :
      'rows ' + (from + 1) + '\u2013' + to + ' of ' + view.length +
      (view.length === rows.length ? '' : ' (of ' + rows.length + ')');
    first.disabled = prev.disabled = page === 0;
    next.disabled = last.disabled = page >= pages - 1;
  }
  areaSelect.addEventListener('change', refilter);
  statusSelect.addEventListener('change', refilter);
  search.addEventListener('input', refilter);
  first.addEventListener('click', function () { page = 0; render(false); });
  prev.addEventListener('click', function () { page--; render(false); });
  next.addEventListener('click', function () { page++; render(false); });
  last.addEventListener('click', function () { page = Infinity; render(false); });
  var heads = table.tHead.rows[0].cells;
  for (var h = 0; h < heads.length; h++) {
    (function (i) {
      heads[i].addEventListener('click', function () {
        sortUp = sortColumn === i ? !sortUp : true;
        sortColumn = i;
        for (var j = 0; j < heads.length; j++) heads[j].className = '';
        heads[i].className = sortUp ? 'sorted-up' : 'sorted-down';
        var keep = page;
        refilter();
        page = keep;
      });
    })(h);
  }
  // A table short enough to be the page's own prints whole.
  if (staticRows) {
    window.addEventListener('beforeprint', function () { render(true); });
    window.addEventListener('afterprint', function () { render(false); });
  }
  render(false);
})();
)";

void Put(std::string& out, std::string_view text) { PutHtml(out, text); }

void PutNumber(std::string& out, double value) {
  char text[64];
  out.append(text, ExactNumber(value, text));
}

void PutNumber(std::string& out, const std::optional<double>& value) {
  if (value) PutNumber(out, *value);
}

void PutCell(std::string& out, std::string_view text, bool numeric = false) {
  out += numeric ? "<td class=\"n\">" : "<td>";
  Put(out, text);
  out += "</td>";
}

void PutNumberCell(std::string& out, const std::optional<double>& value) {
  out += "<td class=\"n\">";
  PutNumber(out, value);
  out += "</td>";
}

void PutHead(std::string& out, std::initializer_list<const char*> names) {
  out += "<thead><tr>";
  for (const char* name : names) {
    out += "<th>";
    out += name;
    out += "</th>";
  }
  out += "</tr></thead>";
}

bool IsHeld(std::string_view status) { return status == "held-min" || status == "held-max"; }

void PutRunRow(std::string& out, const char* label, std::string_view value) {
  out += "<tr><th>";
  out += label;
  out += "</th><td>";
  Put(out, value);
  out += "</td></tr>\n";
}

std::string StatusText(int status) {
  switch (status) {
    case 0:
      return "0: done";
    case 1:
      return "1: the job could not run or the project could not be saved";
    case 2:
      return "2: an input is wrong (nothing written)";
    case 3:
      return "3: the rules check has findings (strict)";
    default:
      return std::to_string(status);
  }
}

std::string Text(const Json& record, const char* key) {
  const auto found = record.find(key);
  if (found == record.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number()) return ExactNumber(found->get<double>());
  if (found->is_null()) return {};
  return found->dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The one factor, or the percent of each area named.
std::string FactorText(const Json& record) {
  const auto factor = record.find("factor");
  if (factor != record.end() && factor->is_number()) return ExactNumber(factor->get<double>());
  const auto areas = record.find("area_factors");
  if (areas == record.end() || !areas->is_object()) return {};
  std::string text;
  for (const auto& [area, percent] : areas->items()) {
    if (!text.empty()) text += "; ";
    text += area + ": " + (percent.is_number() ? ExactNumber(percent.get<double>()) : "?") + "%";
  }
  return "by area (" + text + ")";
}

void PutWhatRan(std::string& out, const Result& result) {
  Json record = Json::parse(result.runRecord, nullptr, false);
  if (!record.is_object()) record = Json::object();
  out += "<section id=\"run\"><h2>What ran</h2><table class=\"run\"><tbody>\n";
  PutRunRow(out, "project", result.projectName);
  PutRunRow(out, "scenario", result.scenarioName);
  PutRunRow(out, "factor", FactorText(record));
  PutRunRow(out, "rules file", Text(record, "rules"));
  PutRunRow(out, "rules SHA-256", Text(record, "rules_sha256"));
  PutRunRow(out, "time", Text(record, "time"));
  PutRunRow(out, "program", Text(record, "program"));
  PutRunRow(out, "exit status", StatusText(result.status));
  PutRunRow(out, "error lines", std::to_string(result.errorLines));
  PutRunRow(out, "areas visited", std::to_string(result.areasVisited));
  PutRunRow(out, "components visited", std::to_string(result.componentsVisited));
  PutRunRow(out, "rules check findings", std::to_string(result.findings.size()));
  for (const auto& fault : result.faults) PutRunRow(out, "fault", zejob::FaultLine(fault));
  for (const auto& warning : result.warnings) {
    PutRunRow(out, "warning", zejob::FaultLine(warning));
  }
  out += "</tbody></table></section>\n";
}

// One chart a currency: for each area (the project last) and cost
// attribute, a bar before and one after, each with its number.
void PutChart(std::string& out, const std::string& currency,
              const std::vector<const Total*>& rows) {
  double largest = 0;
  for (const Total* total : rows) {
    largest = std::max({largest, std::fabs(total->before), std::fabs(total->after)});
  }
  constexpr int kLabel = 260, kBars = 330, kNumber = 130, kBar = 14, kGap = 10;
  constexpr int kWidth = kLabel + kBars + kNumber;
  const int height = static_cast<int>(rows.size()) * (2 * kBar + kGap) + 24;
  const auto length = [&](double value) {
    return largest > 0 ? std::max(1.0, std::fabs(value) / largest * kBars) : 1.0;
  };
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 ";
  out += std::to_string(kWidth) + " " + std::to_string(height) + "\" width=\"" +
         std::to_string(kWidth) + "\"><title>Cost totals in ";
  Put(out, currency);
  out += "</title>";
  out += "<rect x=\"" + std::to_string(kLabel) +
         "\" y=\"4\" width=\"12\" height=\"10\" fill=\"#9aa7b8\"/><text x=\"" +
         std::to_string(kLabel + 16) + "\" y=\"13\">before</text><rect x=\"" +
         std::to_string(kLabel + 80) +
         "\" y=\"4\" width=\"12\" height=\"10\" fill=\"#2f6db5\"/><text x=\"" +
         std::to_string(kLabel + 96) + "\" y=\"13\">after</text>";
  int y = 22;
  char number[64];
  for (const Total* total : rows) {
    out += "<text x=\"0\" y=\"" + std::to_string(y + kBar + 4) + "\">";
    Put(out, total->area + " " + total->attribute);
    out += "</text>";
    const std::pair<double, const char*> bars[] = {{total->before, "#9aa7b8"},
                                                   {total->after, "#2f6db5"}};
    for (const auto& [value, colour] : bars) {
      const double width = length(value);
      out += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(y) +
             "\" height=\"" + std::to_string(kBar - 2) + "\" width=\"";
      out.append(number, ExactNumber(std::round(width * 10) / 10, number));
      out += "\" fill=\"";
      out += colour;
      out += "\"/><text x=\"";
      out.append(number, ExactNumber(kLabel + std::round(width * 10) / 10 + 4, number));
      out += "\" y=\"" + std::to_string(y + kBar - 3) + "\">";
      PutNumber(out, value);
      out += "</text>";
      y += kBar;
    }
    y += kGap;
  }
  out += "</svg>\n";
}

void PutTotals(std::string& out, const Result& result) {
  out += "<section id=\"totals\"><h2>Cost totals before and after</h2>\n";
  if (result.totals.empty()) {
    out += "<p class=\"none\">No cost attribute was visited.</p></section>\n";
    return;
  }
  // The areas in the order visited, the project last; currencies as first met.
  std::vector<const Total*> totals;
  for (const auto& total : result.totals) totals.push_back(&total);
  std::stable_sort(totals.begin(), totals.end(), [](const Total* a, const Total* b) {
    return a->area != "project" && b->area == "project";
  });
  std::vector<std::string> currencies;
  for (const Total* total : totals) {
    if (std::find(currencies.begin(), currencies.end(), total->currency) == currencies.end()) {
      currencies.push_back(total->currency);
    }
  }
  for (const auto& currency : currencies) {
    std::vector<const Total*> rows;
    for (const Total* total : totals) {
      if (total->currency == currency) rows.push_back(total);
    }
    out += "<h3>";
    Put(out, currency.empty() ? std::string("no currency") : currency);
    out += "</h3>\n";
    PutChart(out, currency, rows);
  }
  out += "<table id=\"totals-table\">";
  PutHead(out, {"area", "attribute", "currency", "before", "after"});
  out += "<tbody>\n";
  for (const Total* total : totals) {
    out += "<tr>";
    PutCell(out, total->area);
    PutCell(out, total->attribute);
    PutCell(out, total->currency);
    PutNumberCell(out, total->before);
    PutNumberCell(out, total->after);
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";
}

void PutAreas(std::string& out, const Result& result) {
  out += "<section id=\"areas\"><h2>By area</h2>\n";
  if (result.areas.empty()) {
    out += "<p class=\"none\">No area was visited.</p></section>\n";
    return;
  }
  out += "<table id=\"areas-table\">";
  PutHead(out, {"area", "components", "not reached", "scaled", "relocated", "held", "deleted"});
  out += "<tbody>\n";
  for (const auto& area : result.areas) {
    out += "<tr>";
    PutCell(out, area.area);
    for (int count :
         {area.components, area.notReached, area.scaled, area.relocated, area.held, area.deleted}) {
      PutCell(out, std::to_string(count), true);
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";
}

void PutHeld(std::string& out, const Result& result) {
  out += "<section id=\"held\"><h2>Values held at their limits</h2>\n";
  if (result.held.empty()) {
    out += "<p class=\"none\">No value was held at a limit.</p></section>\n";
    return;
  }
  out += "<table id=\"held-table\">";
  PutHead(out, {"area", "object", "attribute", "old value", "the law's value", "limit kept",
                "units", "status"});
  out += "<tbody>\n";
  for (const auto& row : result.held) {
    out += "<tr class=\"held\">";
    PutCell(out, row.area);
    PutCell(out, row.object);
    PutCell(out, row.attribute);
    PutCell(out, row.oldValue, true);
    PutNumberCell(out, row.lawValue);
    PutNumberCell(out, row.limit);
    PutCell(out, row.units);
    out += "<td class=\"status\">";
    Put(out, row.status);
    out += "</td></tr>\n";
  }
  out += "</tbody></table></section>\n";
}

void PutNotReached(std::string& out, const Result& result) {
  out += "<section id=\"not-reached\"><h2>Not reached by any rules section</h2>\n";
  if (result.notReached.empty()) {
    out += "<p class=\"none\">Every component was reached.</p></section>\n";
    return;
  }
  out += "<table id=\"not-reached-table\">";
  PutHead(out, {"area", "object", "note"});
  out += "<tbody>\n";
  for (const auto& row : result.notReached) {
    out += "<tr>";
    PutCell(out, row.area);
    PutCell(out, row.object);
    PutCell(out, row.note);
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";
}

void PutCards(std::string& out, const Result& result) {
  out += "<section id=\"cards\"><h2>Card lists</h2>\n<p>";
  if (result.cardLists == 0) {
    out += "No card list was scaled.";
  } else {
    out += std::to_string(result.cards) + (result.cards == 1 ? " card" : " cards") + " in " +
           std::to_string(result.cardLists) +
           (result.cardLists == 1 ? " card list" : " card lists") +
           " scaled; their rows are in the change table.";
  }
  out += "</p></section>\n";
}

void PutStaticRow(std::string& out, const Decision& row) {
  out += IsHeld(row.status) ? "<tr class=\"held\">" : "<tr>";
  PutCell(out, row.area);
  PutCell(out, row.object);
  PutCell(out, row.attribute);
  PutCell(out, row.oldValue, true);
  PutCell(out, row.newValue, true);
  PutCell(out, row.oldUnits);
  PutCell(out, row.units);
  PutCell(out, row.currency);
  out += "<td class=\"status\">";
  Put(out, row.status);
  out += "</td>";
  PutNumberCell(out, row.lawValue);
  PutNumberCell(out, row.limit);
  PutCell(out, row.note);
  out += "</tr>\n";
}

// Writes the text to the file; once a write fails (`error`, its errno),
// none is tried.
void WriteOut(int fd, std::string_view text, int& error) {
  if (error == 0) error = fd < 0 ? EBADF : ffile_write_all(fd, text);
}

void WriteOut(int fd, std::string& text, int& error) {
  WriteOut(fd, std::string_view(text), error);
  text.clear();
}

int Create(const std::filesystem::path& file) {
  return ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

std::string Title(const std::string& projectName, const std::string& scenarioName) {
  return projectName.empty() ? std::string("Scaling job")
                             : "Scaling of " + projectName + " / " + scenarioName;
}

// The page up to its body.
void PutPageHead(std::string& text, const std::string& title) {
  text +=
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      // Nothing the page names is fetched: it has all it shows.
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n<title>";
  Put(text, title);
  text += "</title>\n<style>";
  text += kStyle;
  text += "</style></head>\n<body>\n";
}

}  // namespace

int PageWriter::Dictionary::Find(std::string_view text) {
  // Found in one probe or two (the table is at most half full), its text
  // compared only where the hashes agree.
  if (slots.empty()) slots.assign(16, 0);
  const std::size_t hash = text_hash(text);
  const std::size_t mask = slots.size() - 1;
  std::size_t at = hash & mask;
  for (; slots[at] != 0; at = (at + 1) & mask) {
    const int number = slots[at] - 1;
    if (hashes[number] == hash && text_equal(texts[number], text)) {
      if (lastIndex >= 0) next[lastIndex] = number;
      lastIndex = number;
      return number;
    }
  }
  Add(text, hash, at);
  return -1;
}

void PageWriter::Dictionary::Add(std::string_view text, std::size_t hash, std::size_t at) {
  const int number = static_cast<int>(texts.size());
  if (lastIndex >= 0) next[lastIndex] = number;
  lastIndex = number;
  texts.push_back(kept.emplace_back(text));
  hashes.push_back(hash);
  next.push_back(-1);
  slots[at] = number + 1;
  if (texts.size() * 2 <= slots.size()) return;
  // Twice the slots, each text put by the hash it keeps.
  slots.assign(slots.size() * 2, 0);
  const std::size_t mask = slots.size() - 1;
  for (std::size_t each = 0; each < texts.size(); ++each) {
    std::size_t free = hashes[each] & mask;
    while (slots[free] != 0) free = (free + 1) & mask;
    slots[free] = static_cast<int>(each) + 1;
  }
}

PageWriter::PageWriter(std::filesystem::path file, const std::string& projectName,
                       const std::string& scenarioName)
    : m_file(std::move(file)), m_title(Title(projectName, scenarioName)) {}

PageWriter::~PageWriter() {
  if (m_fd >= 0) ::close(m_fd);
}

void PageWriter::Add(const Decision& row) { Add(ViewOf(row)); }

void PageWriter::Add(const DecisionView& row) {
  ++m_count;
  if (m_count <= kStaticRows) {
    CopyInto(m_first.emplace_back(), row);
  } else if (m_count == kStaticRows + 1) {
    std::vector<Decision>().swap(m_first);
  }
  // [area, object, attribute, "old", "new", old_units, units, currency, status, "law",
  // "limit", "note"], the columns that repeat named by their number where the text is not
  // written (both units columns by the one of units), the empty ones at the end left out.
  // The row is written straight into room made for it at its longest.
  const std::size_t texts = row.area.size() + row.object.size() + row.attribute.size() +
                            row.oldValue.size() + row.newValue.size() + row.oldUnits.size() +
                            row.units.size() + row.currency.size() + row.status.size() +
                            row.note.size();
  const std::size_t room = JsonStringRoom(texts) + std::size(kColumns) * 16 + 2 * 64;
  if (m_used + room > m_rows.size()) m_rows.resize(std::max(2 * m_rows.size(), m_used + room));
  char* out = m_rows.data() + m_used;
  const auto code = [&](int number, std::string_view text) {
    out = number < 0 ? PutJsonString(out, text) : std::to_chars(out, out + 16, number).ptr;
    *out++ = ',';
  };
  if (m_count > 1) {
    *out++ = ',';
    *out++ = '\n';
  }
  *out++ = '[';
  code(m_areas.Of(row.area), row.area);
  code(m_objects.Of(row.object), row.object);
  code(m_attributes.Of(row.attribute), row.attribute);
  out = PutJsonString(out, row.oldValue);
  *out++ = ',';
  out = PutJsonString(out, row.newValue);
  *out++ = ',';
  code(m_units.Of(row.oldUnits), row.oldUnits);
  code(m_units.Of(row.units), row.units);
  code(m_currencies.Of(row.currency), row.currency);
  code(m_statuses.Of(row.status), row.status);
  --out;  // the last comma
  if (row.lawValue || row.limit || !row.note.empty()) {
    *out++ = ',';
    *out++ = '"';
    if (row.lawValue) out = ExactNumber(*row.lawValue, out);
    *out++ = '"';
    *out++ = ',';
    *out++ = '"';
    if (row.limit) out = ExactNumber(*row.limit, out);
    *out++ = '"';
    if (!row.note.empty()) {
      *out++ = ',';
      out = PutJsonString(out, row.note);
    }
  }
  *out++ = ']';
  m_used = static_cast<std::size_t>(out - m_rows.data());
  if (m_count == kStaticRows + 1) Begin();
  // Once begun, the rows go a megabyte at a time, and none are kept where
  // the file could not be made or written (the page is told as not written).
  if (m_count > kStaticRows && m_used >= kBufferSize) Flush();
}

void PageWriter::Begin() {
  // The rows' data comes first in the page's body, before the summary that
  // the job's result gives at the end.
  m_fd = Create(m_file);
  if (m_fd < 0) m_error = errno;
  std::string head;
  PutPageHead(head, m_title);
  head += "<script type=\"application/json\" id=\"change-data\">[\n";
  WriteOut(m_fd, head, m_error);
  Flush();
}

void PageWriter::Flush() {
  WriteOut(m_fd, std::string_view(m_rows.data(), m_used), m_error);
  m_used = 0;
}

bool PageWriter::Write(const Result& result, std::string* fault) {
  const bool inPage = m_count <= kStaticRows;
  std::string text;
  text.reserve(1 << 16);
  if (inPage) {
    m_fd = Create(m_file);
    if (m_fd < 0) m_error = errno;
    PutPageHead(text, m_title);
  } else {
    m_rows.resize(m_used);
    text.swap(m_rows);
    text += "]</script>\n";
  }
  text += "<h1>";
  Put(text, m_title);
  text += "</h1>\n";
  PutWhatRan(text, result);
  PutTotals(text, result);
  PutAreas(text, result);
  PutHeld(text, result);
  PutNotReached(text, result);
  PutCards(text, result);

  text += "<section id=\"changes-section\"><h2>Changes</h2>\n<p>";
  text += std::to_string(m_count) + (m_count == 1 ? " row" : " rows");
  text += ", as in the change table";
  if (!result.paths.changes.empty()) {
    text += " (";
    Put(text, result.paths.changes.filename().string());
    text += ")";
  }
  text += "; held values are marked.</p>\n";
  if (!inPage) {
    text +=
        "<noscript><p>The change table is too long to be shown without the page's script; "
        "it is whole in the change table file.</p></noscript>\n";
  }
  text +=
      "<table id=\"changes\"><colgroup><col style=\"width:10%\"><col style=\"width:14%\">"
      "<col style=\"width:11%\"><col style=\"width:8%\"><col style=\"width:8%\">"
      "<col style=\"width:6%\"><col style=\"width:6%\"><col style=\"width:6%\">"
      "<col style=\"width:8%\"><col style=\"width:8%\"><col style=\"width:7%\">"
      "<col style=\"width:8%\"></colgroup>";
  text += "<thead><tr>";
  for (const char* column : kColumns) {
    text += "<th>";
    text += column;
    text += "</th>";
  }
  text += "</tr></thead><tbody>\n";
  if (inPage) {
    for (const auto& row : m_first) {
      PutStaticRow(text, row);
      if (text.size() >= kBufferSize) WriteOut(m_fd, text, m_error);
    }
  }
  text += "</tbody></table></section>\n<script>";
  text += kScript;
  text += "</script>\n</body></html>\n";
  WriteOut(m_fd, text, m_error);
  if (m_fd >= 0 && ::close(m_fd) != 0 && m_error == 0) m_error = errno;
  m_fd = -1;
  if (m_error != 0) {
    *fault = m_file.string() + ": the page cannot be written: " + std::strerror(m_error);
    return false;
  }
  return true;
}

bool WritePage(const std::filesystem::path& file, const Result& result, std::string* fault) {
  PageWriter writer(file, result.projectName, result.scenarioName);
  for (const auto& row : result.decisions) writer.Add(row);
  return writer.Write(result, fault);
}

}  // namespace zejob
