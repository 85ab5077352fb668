// Building the digital I/O function grid of a controller with 64 pins (each row's function cell from its
// entry's allowed values and value texts, the row's name by its direction and functions) and rebuilding it
// after one choice, beside filling a plain grid with the same rows of text (names, function texts, the
// same drop-down choices) in the same run. The grid rebuilds every row after each choice, so this is where
// a larger controller would feel slow. The ratios are printed at the end: of the fastest iterations for the
// build, of the mean iterations for the choice (a choice's iterations alternate between two functions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Measure.h"
#include "dtm/vantra/description/DescriptionLoad.h"
#include "dtm/vantra/views/host/IoFunctionGrids.h"
#include "platform/ui/app.h"

namespace {

using korvel::bench::Measure;
using korvel::bench::MeasureFastest;
using korvel::dtm_vantra::CDigitalInOutGridWnd;

constexpr int kPins = 64;

double g_FillNs = 0, g_PlainFillNs = 0, g_EditNs = 0, g_PlainEditNs = 0;

// The reference description with its six pins repeated to 64, their functions set in turn to none, the stop
// input (both offered) and enable (shown as text).
struct Controller {
  Controller() {
    description = korvel::description::LoadDeviceDescription(VANTRA_DESCRIPTION, {});
    if (description == nullptr) return;
    dictionary = description->process.GetDictionary();
    CInputsOutputs* reference = description->manager.GetInputsOutputsList()->GetAt(0);
    const auto& pins = reference->GetDigitalInputOutputs();
    for (int n = 0; n < kPins; ++n) model.AddDigitalInputOutput(*pins[static_cast<std::size_t>(n) % pins.size()]);
    model.Resolve(dictionary);
    const std::int64_t functions[] = {0, 5, 1};
    for (std::size_t n = 0; n < pins.size(); ++n) {
      model.GetDigitalInputOutputs()[n]->GetInputDirection().GetParameter().SetValue(functions[n % 3]);
    }
    selections = dictionary->FindEntry(0x4130, 0);
  }
  std::unique_ptr<CDeviceDescription> description;
  CParameterDictionary* dictionary = nullptr;
  CInputsOutputs model;
  CParameterEntry* selections = nullptr;
};

struct Rows {
  std::vector<std::u16string> names, texts;
  std::vector<std::vector<std::u16string>> choices;
  std::vector<korvel::ui::CellKind> kinds;
};

// What the grid shows, as plain texts for the baseline.
Rows RowsOf(CDigitalInOutGridWnd& grid) {
  Rows rows;
  for (int n = 0; n < grid.GetRowCount(); ++n) {
    HGRIDROW row = grid.GetRow(n);
    rows.names.push_back(grid.GetCellText(row, 0));
    rows.texts.push_back(grid.GetCellText(row, 1));
    rows.choices.push_back(grid.GetCellChoices(row, 1));
    rows.kinds.push_back(grid.GetCellKind(row, 1));
  }
  return rows;
}

void PlainFill(korvel::ui::GridWnd& grid, const Rows& rows) {
  grid.DeleteAllRows();
  grid.SetColumns({{u"Input / Output", 136}, {u"Functionality", 206}});
  for (std::size_t n = 0; n < rows.names.size(); ++n) {
    HGRIDROW row = grid.InsertRow();
    grid.SetCellText(row, 0, rows.names[n]);
    grid.SetCellKind(row, 1, rows.kinds[n], rows.choices[n]);
    grid.SetCellText(row, 1, rows.texts[n]);
  }
}

void PlainRewrite(korvel::ui::GridWnd& grid, const Rows& rows) {
  for (std::size_t n = 0; n < rows.names.size(); ++n) {
    HGRIDROW row = grid.GetRow(static_cast<int>(n));
    grid.SetCellText(row, 0, rows.names[n]);
    grid.SetCellKind(row, 1, rows.kinds[n], rows.choices[n]);
    grid.SetCellText(row, 1, rows.texts[n]);
  }
}

struct Window {
  Window() {
    host.Create(nullptr, u"host", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
    grid.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 280), &host, 461);
    plain.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 380, 280), &host, 462);
  }
  CWnd host;
  CDigitalInOutGridWnd grid;
  korvel::ui::GridWnd plain;
};

// The controller, its grid filled once, and the plain grid beside it.
struct Filled {
  Filled() {
    if (controller.selections == nullptr) return;
    window.grid.Fill(&controller.model.GetDigitalInputOutputs(), controller.selections);
    rows = RowsOf(window.grid);
  }
  bool Usable(benchmark::State& state) {
    if (controller.selections != nullptr) return true;
    state.SkipWithError("no reference description");
    return false;
  }
  Controller controller;
  Window window;
  Rows rows;
};

void Fill(benchmark::State& state) {
  Filled filled;
  if (!filled.Usable(state)) return;
  auto* pins = &filled.controller.model.GetDigitalInputOutputs();
  MeasureFastest(state, &g_FillNs,
                 [&] { benchmark::DoNotOptimize(filled.window.grid.Fill(pins, filled.controller.selections)); });
}

void PlainFillBench(benchmark::State& state) {
  Filled filled;
  if (!filled.Usable(state)) return;
  MeasureFastest(state, &g_PlainFillNs, [&] { PlainFill(filled.window.plain, filled.rows); });
}

// One choice on the first pin, alternating between the stop input and none: the pin's cells are written and
// every row is rebuilt.
void Edit(benchmark::State& state) {
  Filled filled;
  if (!filled.Usable(state)) return;
  CDigitalInOutGridWnd& grid = filled.window.grid;
  bool stop = false;
  int refused = 0;
  Measure(state, &g_EditNs, [&] {
    stop = !stop;
    if (!korvel::ui::UserEditGridCell(&grid, grid.GetRow(0), 1, stop ? u"5" : u"0")) ++refused;
  });
  if (refused > 0) state.SkipWithError("a choice was refused");
}

void PlainEdit(benchmark::State& state) {
  Filled filled;
  if (!filled.Usable(state)) return;
  PlainFill(filled.window.plain, filled.rows);
  Measure(state, &g_PlainEditNs, [&] { PlainRewrite(filled.window.plain, filled.rows); });
}

BENCHMARK(Fill)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainFillBench)->Unit(benchmark::kMicrosecond);
BENCHMARK(Edit)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainEdit)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  korvel::ui::InitApplication();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_FillNs > 0 && g_PlainFillNs > 0) {
    std::printf("digital I/O grid of %d pins: building %.1f us, a plain grid of the same rows %.1f us, ratio %.2f\n",
                kPins, g_FillNs / 1e3, g_PlainFillNs / 1e3, g_FillNs / g_PlainFillNs);
  }
  if (g_EditNs > 0 && g_PlainEditNs > 0) {
    std::printf("one choice with every row rebuilt %.1f us, rewriting the plain grid's rows %.1f us, ratio %.2f\n",
                g_EditNs / 1e3, g_PlainEditNs / 1e3, g_EditNs / g_PlainEditNs);
  }
  return 0;
}
