#include "disc_making/make_disc.hpp"

#include "disc/disc_table.hpp"
#include "disc_making/disc_chd.hpp"
#include "disc_making/disc_inputs.hpp"
#include "disc_making/disc_outputs.hpp"
#include "disc_making/older_disc.hpp"
#include "disc_making/player_disc.hpp"
#include "system/output_set.hpp"
#include "text/table_text.hpp"
#include "work/depfile.hpp"
#include "work/outputs.hpp"
#include "work/table_kinds.hpp"

#include <string>
#include <vector>

namespace quarlow::disc_making {

using work::failed;
using work::Failure;
using work::Result;

namespace {

// The disc planned, its warnings told; or why there is no disc to write.
Result plan(const DiscRequest& request, const disc::DiscInputs& sizes, disc::Planning& planning,
            work::Warnings& warnings) {
    planning = disc::plan_disc(sizes);
    if (!planning.plan) {
        return failed(Failure::cannot_make, request.sheet, system::own_reason(planning.error));
    }
    for (const std::string& warning : planning.warnings) {
        warnings.add(warning);
    }
    return {};
}

// The older disc at the sheet, read before anything is written, while its sheet and TOC are there
// as they were; what stays of it is told, a CHD of the sheet's name that this run does not write
// too, unless the new disc would write over a file of the user's that it names, which refuses the
// disc.
Result read_older_disc(const DiscRequest& request, const Inputs& inputs, const disc::DiscPlan& plan,
                       OlderDisc& older, work::Warnings& warnings) {
    std::vector<std::string> written;
    for (const disc::PlannedFile& file : plan.files) {
        written.push_back(file.name);
    }
    older = older_disc_at(inputs.folder, request.sheet, inputs.disc_name, written);
    if (!older.refusal.ok()) {
        return older.refusal;
    }
    for (const std::string& warning : older.warnings) {
        warnings.add(warning);
    }
    if (auto chd = older_chd_warning(inputs.folder, inputs.disc_name, request.chd)) {
        warnings.add(std::move(*chd));
    }
    return {};
}

// The text of each table the request asks for, of the tracks' places on the disc.
std::vector<std::string> table_texts(const DiscRequest& request, const disc::DiscPlan& plan) {
    const std::vector<disc::TableTrack> tracks = disc::table_tracks(plan);
    std::vector<std::string> texts;
    for (const char* path : request.tables) {
        texts.push_back(disc::disc_table_text(*text::table_kind(path), tracks));
    }
    return texts;
}

// The depfile's text where the call asks for one: the sheet first, then every other file of the
// disc, the CHD and the tables, on the data image and each audio input; empty where none is
// asked.
Result depfile_text(const DiscRequest& request, const Inputs& inputs, const disc::DiscPlan& plan,
                    std::string& text) {
    if (request.depfile == nullptr) {
        return {};
    }
    std::vector<std::string> targets{request.sheet};
    for (const disc::PlannedFile& file : plan.files) {
        if (file.role != disc::FileRole::sheet) {
            targets.push_back(inputs.folder + file.name);
        }
    }
    if (request.chd != nullptr) {
        targets.emplace_back(request.chd);
    }
    targets.insert(targets.end(), request.tables.begin(), request.tables.end());
    std::vector<std::string> prerequisites{request.data};
    for (const char* audio : request.audio) {
        if (audio != nullptr) {
            prerequisites.emplace_back(audio);
        }
    }
    return work::depfile_text(request.depfile, targets, prerequisites, text);
}

// Writes the tables and the depfile, the disc's files, then the CHD by chdman from them.
Result write_disc(const DiscRequest& request, const Inputs& inputs, const disc::DiscPlan& plan,
                  std::span<const std::string> tables, const std::string& depfile,
                  const std::string& chdman, system::OutputSet& outputs, const DiscOutputs& opened,
                  DiscProgress& progress) {
    for (std::size_t i = 0; i < opened.tables; ++i) {
        if (const Result wrote = work::write_text(outputs[i], tables[i]); !wrote.ok()) {
            return wrote;
        }
    }
    if (opened.depfile) {
        if (const Result wrote = work::write_text(outputs[*opened.depfile], depfile); !wrote.ok()) {
            return wrote;
        }
    }
    std::vector<system::OutputFile*> files;
    for (const std::size_t i : opened.files) {
        files.push_back(&outputs[i]);
    }
    if (const Result wrote = write_files(request, inputs, plan, files, progress); !wrote.ok()) {
        return wrote;
    }
    if (!opened.chd) {
        return {};
    }
    system::OutputFile& chd = outputs[*opened.chd];
    progress.making_chd(chd.path());
    const Result made = write_chd(chdman, request.sheet, plan, files, chd);
    progress.made_chd();
    return made;
}

} // namespace

Result make_disc(const DiscRequest& call, DiscProgress& progress, work::Warnings& warnings) {
    if (const Result kinds = work::check_table_kinds(call.tables); !kinds.ok()) {
        return kinds;
    }
    // The request as the player it is for asks for it.
    DiscRequest request;
    std::string player_chd;
    if (const Result chosen = request_for_player(call, request, player_chd, warnings);
        !chosen.ok()) {
        return chosen;
    }
    Inputs inputs;
    if (const Result read = read_inputs(request, inputs, warnings); !read.ok()) {
        return read;
    }
    const disc::DiscInputs sizes = plan_inputs(request, inputs);
    if (const Result names = judge_names(request, sizes, warnings); !names.ok()) {
        return names;
    }
    disc::Planning planning;
    if (const Result planned = plan(request, sizes, planning, warnings); !planned.ok()) {
        return planned;
    }
    if (const Result taken = judge_for_player(request, *planning.plan, warnings); !taken.ok()) {
        return taken;
    }
    OlderDisc older;
    if (const Result read = read_older_disc(request, inputs, *planning.plan, older, warnings);
        !read.ok()) {
        return read;
    }
    if (request.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    const std::vector<std::string> tables = table_texts(request, *planning.plan);
    std::string depfile;
    if (const Result named = depfile_text(request, inputs, *planning.plan, depfile); !named.ok()) {
        return named;
    }
    // A disc is two files at least, a track's and the sheet: always a set.
    system::OutputSet outputs(request.tables.size() + (request.depfile != nullptr ? 1 : 0) +
                              planning.plan->files.size() + (request.chd != nullptr ? 1 : 0));
    DiscOutputs opened;
    if (const Result made =
            open_outputs(request, inputs, *planning.plan, older, tables, depfile, outputs, opened);
        !made.ok()) {
        return made;
    }
    // What this machine lacks comes after everything the call itself is refused for, before the
    // first byte is written.
    std::string chdman;
    if (request.chd != nullptr) {
        if (const Result found = find_chdman(request.chd, chdman); !found.ok()) {
            return found;
        }
    }
    if (const Result wrote = write_disc(request, inputs, *planning.plan, tables, depfile, chdman,
                                        outputs, opened, progress);
        !wrote.ok()) {
        return wrote;
    }
    // Every file is whole: they take their names, the sheet last, with the signals held from the
    // first name to the last.
    return work::commit_outputs(outputs, warnings);
}

} // namespace quarlow::disc_making
