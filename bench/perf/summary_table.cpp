/*
 * Collects one measurement per workload and library and prints two tables: what each library read,
 * and how its time and allocations compare with the targets. The reads are fixed at construction
 * and can be printed at once, while measurements arrive through record and must be in place before
 * print. Both grids are indexed by workload first, then by position in kLibraries. A pair never
 * recorded stays absent and shows as a dash in the time columns, so a filtered run still prints
 * every row.
 */
#include "summary_table.h"

#include <algorithm>
#include <utility>

namespace id3perf {
namespace {

// Positions in kLibraries; reordering that table without changing these would credit times to the
// wrong library.
constexpr size_t kOurs = 0, kTagLib = 1, kLibId3Tag = 2, kDetecting = 3, kMemcpy = 4;

// Legacy text is measured against the detecting pipeline: the other peers read it as Latin-1.
bool AgainstDetecting(const Workload& workload) { return std::string(workload.name) == "gbk_latin1"; }

// Ours over theirs: 900 ns against 5000 ns gives "0.180". The dash also covers a zero time, which
// keeps the division defined.
std::string Ratio(double numerator, const Measurement& denominator) {
  if (!denominator.present || denominator.nsPerCycle <= 0) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), "%.3f", numerator / denominator.nsPerCycle);
  return text;
}

std::string Nanoseconds(const Measurement& m) {
  if (!m.present) return "-";
  char text[32];
  std::snprintf(text, sizeof(text), "%.0f", m.nsPerCycle);
  return text;
}

// These texts repeat the target constants of the header by hand, so a changed target has to be
// changed here too.
const char* GoalText(Goal goal) {
  switch (goal) {
    case Goal::kText: return "<= 0.200 fastest peer*";
    case Goal::kPicture: return "<= 1.300 memcpy";
    case Goal::kHeavy: return "<= 0.100 fastest peer";
    case Goal::kUnsyncFloor: return "<= 2.000 memcpy";
  }
  return "";
}

}  // namespace

// The workloads are held by reference and must outlive the table; the reads are moved in. Every
// measurement starts out absent.
SummaryTable::SummaryTable(const std::vector<Workload>& workloads, std::vector<std::vector<CycleResult>> reads)
    : mWorkloads(workloads),
      mReads(std::move(reads)),
      mMeasurements(workloads.size(), std::vector<Measurement>(kLibraryCount)) {}

// An index out of range throws, and a second measurement of the same pair replaces the first.
void SummaryTable::record(size_t workload, size_t library, const Measurement& measurement) {
  mMeasurements.at(workload).at(library) = measurement;
}

void SummaryTable::printReads(std::FILE* out) const {
  std::fprintf(out, "What each library read (fields of nine, UTF-8 text bytes, picture bytes, MIME bytes, version):\n");
  std::fprintf(out, "%-12s %9s", "workload", "bytes");
  // Stopping one short leaves out memcpy, the last entry, which parses nothing.
  for (size_t l = 0; l + 1 < kLibraryCount; ++l) std::fprintf(out, "  %-30s", kLibraries[l].label);
  std::fprintf(out, "\n");
  for (size_t w = 0; w < mWorkloads.size(); ++w) {
    std::fprintf(out, "%-12s %9zu", mWorkloads[w].name, mWorkloads[w].bytes.size());
    for (size_t l = 0; l + 1 < kLibraryCount; ++l) {
      const CycleResult& r = mReads[w][l];
      char cell[64];
      std::snprintf(cell, sizeof(cell), "f=%u t=%zu p=%zu m=%zu v=%d", r.fields, r.textBytes, r.pictureBytes,
                    r.mimeBytes, r.version);
      std::fprintf(out, "  %-30s", cell);
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, "\n");
}

void SummaryTable::print(std::FILE* out, const std::string& heading) const {
  std::fprintf(out, "%s\n", heading.c_str());
  std::fprintf(out, "%-12s %9s %10s %10s %10s %10s %10s %8s %8s %8s %8s %7s %8s  %-22s %-5s %-5s\n", "workload",
               "bytes", "ours ns", "TagLib ns", "id3tag ns", "+ucsdet ns", "memcpy ns", "/TagLib", "/id3tag",
               "/+ucsdet", "/memcpy", "allocs", "alloc KB", "time target", "time", "alloc");
  for (size_t w = 0; w < mWorkloads.size(); ++w) {
    const Workload& workload = mWorkloads[w];
    const std::vector<Measurement>& m = mMeasurements[w];
    const Measurement& ours = m[kOurs];

    std::string timeMet = "-";
    if (ours.present) {
      // Negative means no ratio could be formed because the library to compare with was not
      // measured; the verdict then stays a dash instead of a miss.
      double ratio = -1;
      double target = 0;
      // Both picture goals are judged against the plain copy, the other goals against a parsing
      // peer.
      if (workload.goal == Goal::kPicture || workload.goal == Goal::kUnsyncFloor) {
        if (m[kMemcpy].present) ratio = ours.nsPerCycle / m[kMemcpy].nsPerCycle;
        target = workload.goal == Goal::kPicture ? kPictureTargetVsFloor : kUnsyncTargetVsFloor;
      } else {
        double fastest = -1;
        // The smaller time of the peers that were measured. With TagLib at 5000 ns and libid3tag
        // at 8000 ns, ours at 900 ns gives 900 / 5000 = 0.18, which meets the text target of 0.2.
        for (size_t peer : {kTagLib, kLibId3Tag}) {
          if (m[peer].present && (fastest < 0 || m[peer].nsPerCycle < fastest)) fastest = m[peer].nsPerCycle;
        }
        // Replaces the peer chosen above even if it was faster; without a detecting measurement
        // there is no fallback to it.
        if (AgainstDetecting(workload)) fastest = m[kDetecting].present ? m[kDetecting].nsPerCycle : -1;
        if (fastest > 0) ratio = ours.nsPerCycle / fastest;
        target = workload.goal == Goal::kHeavy ? kHeavyTargetVsPeer : kTextTargetVsPeer;
      }
      if (ratio >= 0) timeMet = ratio <= target ? "met" : "MISS";
    }
    std::string allocMet = "-";
    if (ours.present) {
      // The bound grows with the fields our own read reported: nine fields allow 10 + 3 * 9 = 37
      // allocations per cycle.
      const double bound = kAllocationBase + kAllocationsPerPair * mReads[w][kOurs].fields;
      allocMet = ours.allocations <= bound ? "met" : "MISS";
    }

    std::fprintf(out, "%-12s %9zu %10s %10s %10s %10s %10s %8s %8s %8s %8s %7.1f %8.1f  %-22s %-5s %-5s\n",
                 workload.name, workload.bytes.size(), Nanoseconds(ours).c_str(), Nanoseconds(m[kTagLib]).c_str(),
                 Nanoseconds(m[kLibId3Tag]).c_str(), Nanoseconds(m[kDetecting]).c_str(),
                 Nanoseconds(m[kMemcpy]).c_str(), Ratio(ours.nsPerCycle, m[kTagLib]).c_str(),
                 Ratio(ours.nsPerCycle, m[kLibId3Tag]).c_str(), Ratio(ours.nsPerCycle, m[kDetecting]).c_str(),
                 Ratio(ours.nsPerCycle, m[kMemcpy]).c_str(), ours.allocations, ours.allocatedBytes / 1024,
                 GoalText(workload.goal), timeMet.c_str(), allocMet.c_str());
  }
  std::fprintf(out, "\n* gbk_latin1 against libid3tag+ucsdet, the one peer that detects legacy text.\n");
  std::fprintf(out, "Peers' heap allocations per cycle (TagLib / libid3tag / libid3tag+ucsdet / memcpy):");
  // One entry per workload on a single line, separated by commas. A peer that was not measured
  // shows as 0 here, not as a dash.
  for (size_t w = 0; w < mWorkloads.size(); ++w) {
    const std::vector<Measurement>& m = mMeasurements[w];
    std::fprintf(out, "%s %s %.0f/%.0f/%.0f/%.0f", w ? "," : "", mWorkloads[w].name, m[kTagLib].allocations,
                 m[kLibId3Tag].allocations, m[kDetecting].allocations, m[kMemcpy].allocations);
  }
  std::fprintf(out, "\n");
}

}  // namespace id3perf
