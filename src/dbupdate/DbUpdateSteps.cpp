/*
 * Turns the rows of the step tables into the update dialog's list records and runs a chosen row.
 * Listing applies the distributor texts and the product title, and attaches a run function only to
 * rows that have work. Running copies the row's common settings into a step frame. For embedded
 * steps it then reads the resource fragments and lets the row's hook assemble them, or else joins
 * them all in order. For file steps it copies the file list for an optional hook to edit.
 */
#include "dbupdate/DbUpdateSteps.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace zr::dbupdate {

namespace {

// The text with every product-title mark replaced.
std::string WithProductTitle(std::string Text) {
    // The search resumes after the inserted title, so a title that itself contains the mark is not
    // replaced again. "{AppTitle}１２…" becomes the title followed by "１２…".
    const std::string Title = ProductTitle();
    for (std::size_t At = Text.find(kAppTitle); At != std::string::npos; At = Text.find(kAppTitle, At + Title.size()))
        Text.replace(At, kAppTitle.size(), Title);
    return Text;
}

// Both step types are passed here as the frame, so every step carries the same version, SET NAMES,
// MEMO and record-layout settings from its row.
void FillFrame(TStepFrame& Step, TDbKind Kind, const TStepRow& Row) {
    Step.Kind = Kind;
    Step.Major = Row.Version.Major;
    Step.Minor1 = Row.Version.Minor1;
    Step.Minor2 = Row.Version.Minor2;
    Step.SetNames = Row.SetNames;
    Step.Memo = Row.Memo;
    Step.TwoLineVersion = Row.TwoLineVersion;
}

} // namespace

const std::vector<TStepRow>& StepTable(TDbKind Kind) {
    return Kind == TDbKind::System ? SystemStepTable() : DatasetStepTable();
}

void GetDbUpdateListRec(TDbKind Kind, std::size_t Index, TDbUpdateListRec& Rec) {
    // at() throws for an index past the end of the kind's table.
    const TStepRow& Row = StepTable(Kind).at(Index);
    // The distributor wording applies only when the installation is a distributor one and the row
    // has an OemTitle. Otherwise the ordinary texts are shown.
    const bool Oem = IsDistributor() && Row.OemTitle;
    SetDbUpdateListRec(Rec, Row.Version.Major, Row.Version.Minor1, Row.Version.Minor2, Row.Backup,
                       WithProductTitle(Oem ? Row.OemTitle : Row.Title),
                       WithProductTitle(Oem ? Row.OemDescription : Row.Description));
    // The closure keeps only the kind and the index and looks the row up again when it runs. Rows
    // with no work get no Proc.
    if (Row.Work != TStepWork::None)
        Rec.Proc = [Kind, Index] { return DbUpdateProc(Kind, Index); };
}

TArrayDbUpdateListRec DbUpdateList(TDbKind Kind) {
    TArrayDbUpdateListRec List(StepTable(Kind).size());
    for (std::size_t i = 0; i < List.size(); ++i)
        GetDbUpdateListRec(Kind, i, List[i]);
    return List;
}

std::int32_t DbUpdateProc(TDbKind Kind, std::size_t Index) {
    const TStepRow& Row = StepTable(Kind).at(Index);
    // TStepWork::None leaves the switch and reaches the throw below, which carries the "no
    // procedure" text for the version.
    switch (Row.Work) {
    case TStepWork::None:
        break;
    case TStepWork::Embedded: {
        TEmbeddedStep Step;
        FillFrame(Step, Kind, Row);
        // A step without a resource folder gets no fragments, so its statement list stays empty
        // unless the hook adds lines.
        const std::vector<TStatementFragment> Fragments = ReadStatementFragments(EmbeddedFolder(Kind, Row.Version));
        if (Row.EmbeddedHook) {
            Row.EmbeddedHook(Fragments, Step);
        } else {
            for (const TStatementFragment& Fragment : Fragments)
                Step.Statements.insert(Step.Statements.end(), Fragment.Lines.begin(), Fragment.Lines.end());
        }
        return RunEmbeddedStep(Step);
    }
    case TStepWork::Files: {
        TFileStep Step;
        FillFrame(Step, Kind, Row);
        // The file list and the stop flag are copied before the hook runs, so the hook can leave
        // files out or append statements.
        Step.Files = Row.Files;
        Step.MissingStops = Row.MissingStops;
        if (Row.FileHook)
            Row.FileHook(Step);
        return RunFileStep(Step);
    }
    }
    throw std::runtime_error(NoProcedureText(Row.Version.Major, Row.Version.Minor1, Row.Version.Minor2));
}

std::string EmbeddedFolder(TDbKind Kind, const TStepVersion& Version) {
    // For example, (System, 0.3.1) gives ":/dbupdate/system/0.3.1".
    return std::string(":/dbupdate/") + (Kind == TDbKind::System ? "system/" : "dataset/") +
           VersionText(Version.Major, Version.Minor1, Version.Minor2);
}

std::vector<TStatementFragment> ReadStatementFragments(const std::string& Folder) {
    std::vector<TStatementFragment> Fragments;
    const QDir Dir(QString::fromStdString(Folder));
    if (!Dir.exists())
        return Fragments;
    // Only files are listed, sorted by name, so fragment order follows the file names. Empty lines
    // inside a fragment are kept.
    for (const QString& Name : Dir.entryList(QDir::Files, QDir::Name)) {
        QFile File(Dir.filePath(Name));
        if (!File.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + File.fileName().toStdString());
        Fragments.push_back({Name.toStdString(), SplitScriptLines(File.readAll().toStdString())});
    }
    return Fragments;
}

} // namespace zr::dbupdate
