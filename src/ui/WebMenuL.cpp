/*
 * A modal dialog that lists the other operators logged on to the database. The constructor builds
 * the grid and buttons, then calls fnDBConect_OP, which fills users_ from index 1 and sets count_.
 * When that finds nobody, nobodyElse_ makes FormShow close the form at once; otherwise FormShow
 * copies the entries into the grid. Execute answers from count_, so its result depends on the read
 * made at construction, not on anything shown later.
 */
#include "ui/WebMenuL.h"

#include "ui_WebMenuL.h"

#include "data/uAccDM.h"
#include "data/uAccIBError.h"
#include "data/uAccRecord.h"
#include "platform/fb/error.h"
#include "platform/fb/statement.h"
#include "platform/fb/transaction.h"
#include "platform/system_colors.h"
#include "platform/uiservice.h"
#include "ui/FKeyBar.h"
#include "ui/PerfectGrid.h"
#include "ui/xPlButton.h"

#include <QMetaObject>
#include <QPlainTextEdit>

namespace zr {

namespace {

// This string is passed as the location tag when ShowIBError logs a database error.
constexpr const char* kTag = "TfmWebMenuL.fnDBConect_OP";
constexpr TColor kGrayText = SystemColorFlagNew | 17; // the scheme's grey text
constexpr const char* kHint[] = {"他のオペレーターがコルベル財務を利用中のため、バ", "ージョンアップができません。",
                                 "他のオペレータの利用がない状態で、管理者権限に", "て、バージョンアップを実行してください。"};

} // namespace

void RegisterWebMenuL() { RegisterPluginForm<TfmWebMenuL>(kWebMenuLFormID); }

// ---- FormCreate -------------------------------------------------------------------------------------

TfmWebMenuL::TfmWebMenuL(QWidget* parent) : TBSDI(parent, bsDialog), ui_(new Ui::TfmWebMenuL) {
    setObjectName("fmWebMenuL");
    ui_->setupUi(this);
    // The size is fixed after setupUi so the designed size cannot be changed.
    setFixedSize(size());
    // The memo keeps its fixed explanation: no HintMemo, so no control's hint replaces it.
    QStringList hint;
    for (const char* line : kHint)
        hint << QString::fromUtf8(line);
    ui_->HintArea->setPlainText(hint.join('\n'));

    // A three-column grid on the client panel; its column widths below add up to 50 + 70 + 154 =
    // 274 within a width of 295.
    grid_ = new TPerfectGrid(3, ui_->pnlClient);
    grid_->setObjectName("PerfectGrid1");
    grid_->setGeometry(32, 24, 295, 193);
    TPerfectGrid& g = *grid_;
    g.FixedBackColor = static_cast<std::uint32_t>(SysDef.ColHeaderColor);
    g.FixedBorderColor = 0x808080;
    g.BackColor = static_cast<std::uint32_t>(SysDef.ClientColor);
    g.BackColor = static_cast<std::uint32_t>(SysDef.ClientColor1);
    g.FocusBorderColor = static_cast<std::uint32_t>(SysDef.ActiveColor);
    g.BorderColor = 0x808080;
    g.ThruBorderColor = 0x008000;
    g.DisabledColor = kGrayText;
    g.VoidAreaColor = kGrayText;
    g.SetAllowSelCol(false);
    g.SetAllowSelRow(false);
    g.SetColWidth(-1, 0);
    const struct {
        const char* heading;
        int width;
        TPerfectGrid::TAlign align;
    } cols[] = {{"No", 50, TPerfectGrid::TAlign::Center},
                {"コード", 70, TPerfectGrid::TAlign::Left},
                {"オペレータ名", 154, TPerfectGrid::TAlign::Left}};
    for (int c = 0; c < 3; ++c) {
        g.SetHeaderText(c, cols[c].heading);
        g.SetColWidth(c, cols[c].width);
        g.SetColAlign(c, cols[c].align);
    }

    const struct {
        TxPlButton* button;
        const char* caption;
    } buttons[] = {{ui_->F12, "F12:閉じる"}, {ui_->ESC, "ESC:ｷｬﾝｾﾙ"}, {ui_->F1, "F1:ヘルプ"}};
    // The buttons take no focus and carry no modal result, so any closing has to come from their
    // click handlers.
    for (const auto& b : buttons) {
        b.button->CaptionA.SetCaption(b.caption);
        b.button->SetHasFocus(false);
        b.button->setFocusPolicy(Qt::NoFocus);
        b.button->ModalResult = mrNone;
    }
    // F12 and F1 share F1Click, which acts only when the sender is F12, so clicking F1 does
    // nothing.
    ui_->F12->OnClick = [this](QObject* s) { F1Click(s); };
    ui_->F1->OnClick = [this](QObject* s) { F1Click(s); };
    ui_->ESC->OnClick = [](QObject*) {};
    // Esc and F1 do nothing here; F12 closes the list as its button does.
    FKeyBar& bar = Keys();
    bar.Take(FKeyBar::Esc);
    bar.Take(FKeyBar::F1);
    // The F12 key passes the F12 button as its sender, so it takes the same path in F1Click as a
    // click.
    bar.On(FKeyBar::F12, [this] { F1Click(ui_->F12); });

    count_ = 0;
    // A database error raised here propagates out of the constructor, so the form is never built
    // and InitOK is never set.
    nobodyElse_ = !fnDBConect_OP();
    if (nobodyElse_)
        ModalResult = mrCancel;
    InitOK = true;
}

TfmWebMenuL::~TfmWebMenuL() = default;

// ---- the list -----------------------------------------------------------------------------------------

bool TfmWebMenuL::fnDBConect_OP() {
    // Entry 0 is never filled, hence kMaxLogons + 1 entries; each call also clears whatever an
    // earlier read left.
    users_.assign(kMaxLogons + 1, TLoginUserR{});
    count_ = 0;
    if (!DM)
        throw std::logic_error("TfmWebMenuL: no data module");
    fb::Transaction& tx = DM->IBTransactionDEF;
    // The transaction is started and ended here only when it was not already active; a transaction
    // the caller opened is left running.
    const bool startedHere = !tx.active();
    try {
        if (startedHere)
            tx.start();
        fb::Statement q(DM->IBDatabaseDEF, tx);
        q.setSql("SELECT * FROM LOGONUSERLIST ");
        // Only the first 99 other logons have room in the list.
        for (q.open(); !q.eof() && count_ < kMaxLogons; q.next()) {
            // The operator's own logon is skipped, matched on the OPCODE column against
            // SysDef.OpCode.
            if (q.field("OPCODE").asInteger() == SysDef.OpCode)
                continue;
            // Pre-increment puts the first match at index 1, so count_ is also the index of the
            // last entry filled.
            TLoginUserR& u = users_[static_cast<std::size_t>(++count_)];
            u.OperatorCode = q.field("OPERATORCODE").asInteger();
            u.GroupID = q.field("GROUPID").asInteger();
        }
        q.close();
        // The same statement is reused with parameters, giving one lookup per listed logon; when
        // no operator row matches, OpName stays empty.
        q.setSql("SELECT * FROM OPERATOR "
                 "WHERE GROUPID =:GROUPID and OPCODE =:OPCODE ");
        for (int i = 1; i <= count_; ++i) {
            TLoginUserR& u = users_[static_cast<std::size_t>(i)];
            q.setInteger("GROUPID", u.GroupID);
            q.setInteger("OPCODE", u.OperatorCode);
            q.open();
            if (!q.eof())
                u.OpName = q.field("OPNAME").asString();
            q.close();
        }
    } catch (const fb::FbError& e) {
        // Before rethrowing, a transaction started here is ended with commitQuietly.
        if (startedHere)
            fb::commitQuietly(tx);
        // Logged without a box of its own: the error goes on to whoever opened the form.
        uAccFunction::ShowIBError(e, kTag, "", true);
        throw;
    } catch (...) {
        if (startedHere)
            fb::commitQuietly(tx);
        throw;
    }
    if (startedHere)
        tx.commit();
    return count_ > 0;
}

// ---- IPluginForm --------------------------------------------------------------------------------------

void TfmWebMenuL::SetParams(const std::vector<std::string>& Params) {
    params_ = Params;
    syoriType_ = PluginSyoriType(params_, syoriType_);
    formStyle_ = ApplyPluginFormStyle(*this, params_);
}

std::int32_t TfmWebMenuL::Execute(bool Modal) {
    if (!Modal) {
        show();
        return 1;
    }
    // The count is read before any branch that schedules deleteLater, so even the warning and
    // error paths answer 1 or 0 from the list.
    const int found = count_;
    // SkipScreenCheck bypasses the check. Otherwise a positive answer from the menu callback shows
    // the warning instead of the list.
    if (!SkipScreenCheck && OnMenuCallback && OnMenuCallback(10, "") > 0) {
        ui().messageBox(MsgDlgType::Warning,
                        "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。", mbYes);
        deleteLater();
    } else if (InitOK) {
        SetFormPosition(x(), y(), width(), height(), 3);
        // SetFormPosition runs while FirstSetup is still true; Setup clears it only afterwards.
        Setup();
        exec();
    } else {
        ui().messageBox(MsgDlgType::Error, windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。",
                        mbYes);
        deleteLater();
    }
    return found != 0 ? 1 : 0;
}

void TfmWebMenuL::Setup() { FirstSetup = false; }

// ---- show, keys, close ------------------------------------------------------------------------------

void TfmWebMenuL::FormShow() {
    TBSDI::FormShow();
    if (nobodyElse_) {
        // Nobody else is logged on: there is nothing to hold the upgrade back.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    TPerfectGrid& g = Grid();
    // Entry i goes to grid row i - 1, and the No column numbers the rows from 1 to count_.
    g.FillRows(count_, [&] {
        for (int i = 1; i <= count_; ++i) {
            const TLoginUserR& u = users_[static_cast<std::size_t>(i)];
            g.SetCellText(i - 1, 0, std::to_string(i));
            g.SetCellText(i - 1, 1, std::to_string(u.OperatorCode));
            g.SetCellText(i - 1, 2, u.OpName);
        }
    });
}

void TfmWebMenuL::F1Click(QObject* Sender) {
    if (Sender == ui_->F12)
        done(mrOk);
}

void TfmWebMenuL::FormClose(TCloseAction& Action) {
    TBSDI::FormClose(Action);
    // Only the entries are cleared; count_ keeps its value.
    users_.clear();
}

} // namespace zr
