/*
 * Implements the UI service with Qt widgets: message boxes, input dialogs, and the file, folder,
 * print, page set-up and colour dialogs. Each is built, run modally with exec over the active
 * window, and turned into the program's result codes and answer structs. Message boxes go through
 * the local Box class, which maps each added button to a result number and turns Esc or the close
 * box into cancel. Strings cross between std::string and QString as UTF-8, and dates cross as day
 * counts from a fixed base day. Cancelled dialogs give cancel, false, or answers holding the
 * request's values or default values.
 */
#include "platform/uiservice_qt.h"

#include "platform/desktop_setup.h"
#include "platform/printer.h"
#include "platform/system_colors.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QColorDialog>
#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QShowEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

namespace zr {

namespace {

// The length is passed explicitly, so the whole std::string is converted, including embedded NUL
// bytes.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
std::string ss(const QString& s) { return s.toUtf8().toStdString(); }

QColor toQColor(TColor c) { return ColorToQColor(c); }

// Custom, and any value outside the listed cases, gets no icon.
QMessageBox::Icon iconOf(MsgDlgType t) {
    switch (t) {
    case MsgDlgType::Warning: return QMessageBox::Warning;
    case MsgDlgType::Error: return QMessageBox::Critical;
    case MsgDlgType::Information: return QMessageBox::Information;
    case MsgDlgType::Confirmation: return QMessageBox::Question;
    case MsgDlgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

// A message box whose Esc key and close box give cancel (2) without pressing any button.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    // Each button is remembered with its result. With auto-default off, only the button set
    // through setDefaultButton acts as default, and the first added button is kept as the fallback
    // for focus and default.
    void addResultButton(const QString& caption, int result) {
        QPushButton* b = addButton(caption, QMessageBox::ActionRole);
        b->setAutoDefault(false);
        results_[b] = result;
        if (!first_)
            first_ = b;
    }
    QPushButton* buttonOf(int result) const {
        for (const auto& [b, r] : results_)
            if (r == result)
                return b;
        return nullptr;
    }
    QPushButton* firstButton() const { return first_; }
    // The line width is fixed before exec, while the label and layout exist. OwnerKeyboardBack
    // lives across exec, and its destructor runs once the box has closed.
    int run() {
        keepTheTextsLines();
        OwnerKeyboardBack back(parentWidget());
        exec();
        // Esc and the close box give mrCancel. Otherwise the clicked button is looked up, and a
        // button not in results_ or no click at all also gives mrCancel.
        if (escaped_)
            return mrCancel;
        auto it = results_.find(qobject_cast<QPushButton*>(clickedButton()));
        return it == results_.end() ? int(mrCancel) : it->second;
    }

protected:
    // A box is answered by keys: its default button has the focus, and the focus frame shows from the
    // start rather than after the first Tab (Qt draws it only once the keyboard moved the focus).
    void showEvent(QShowEvent* e) override {
        QMessageBox::showEvent(e);
        // Uses the explicit default button, else the first added one; with no buttons nothing is
        // focused.
        if (QPushButton* def = defaultButton() ? defaultButton() : first_) {
            setAttribute(Qt::WA_KeyboardFocusChange);
            def->setFocus(Qt::ActiveWindowFocusReason);
        }
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            escaped_ = true;
            // Escape never reaches QMessageBox::keyPressEvent, and escaped_ makes run return
            // mrCancel whichever button is default.
            done(0);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent*) override {
        escaped_ = true;
        done(0);
    }

private:
    // QMessageBox wraps any text wider than 500 pixels, breaking a question such as "...実行しますか？"
    // inside a line. The program's boxes break lines where their text does: the label is given the
    // width of its longest line, as far as the widest box the screen allows (beyond that Qt wraps).
    void keepTheTextsLines() {
        // The label is found by the object name QMessageBox gives it; if the label or the layout
        // is missing, the box keeps Qt's own wrapping.
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !layout())
            return;
        label->setWordWrap(false);
        label->setMinimumWidth(0);
        // lineWidth is the width of the unwrapped text; beside is what the layout needs besides
        // the label, such as icon and margins, and is never below 0.
        const int lineWidth = label->sizeHint().width();
        const int beside = std::max(0, layout()->totalMinimumSize().width() - label->minimumSizeHint().width());
        const int screenWidth = screen() ? screen()->availableGeometry().width() : 1024;
        // QMessageBox's own upper limit of its width.
        const int widest = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
        label->setMinimumWidth(std::max(0, std::min(lineWidth, widest - beside)));
    }

    std::map<QPushButton*, int> results_;
    QPushButton* first_ = nullptr;
    bool escaped_ = false;
};

// Text and URL are HTML-escaped first. A line with a URL becomes a link and its colour is not
// used; any other line becomes a span in its colour.
QString htmlLine(const TMessage2CaptionRec& line) {
    QString text = qs(line.Text).toHtmlEscaped();
    if (!line.URL.empty())
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(qs(line.URL).toHtmlEscaped(), text);
    return QStringLiteral("<span style=\"color:%1\">%2</span>").arg(toQColor(line.Color).name(), text);
}

// Trimming as the framework does it: blanks and full-width blanks.
bool blankText(const QString& s) {
    // Only ASCII spaces and U+3000 count, so the empty string and any run of those spaces are
    // blank, while a tab is not.
    for (QChar c : s)
        if (c != u' ' && c != QChar(0x3000))
            return false;
    return true;
}

QValidator* keyFilterValidator(int filter, QObject* parent) {
    QString re;
    switch (filter) {
    // Filter 10 allows digits, minus and dot; 20 ASCII letters; 30 letters and digits; 40 anything
    // but the listed punctuation. Any other value gives no validator. Each pattern ends in *, so
    // an empty field stays acceptable.
    case 10: re = QStringLiteral("[-.0-9]*"); break;
    case 20: re = QStringLiteral("[A-Za-z]*"); break;
    case 30: re = QStringLiteral("[A-Za-z0-9]*"); break;
    case 40: re = QStringLiteral("[^\"*,/:;<>?\\\\|]*"); break;
    default: return nullptr;
    }
    return new QRegularExpressionValidator(QRegularExpression(re), parent);
}

// Fractions are floored, so 45000.75 and 45000 give the same date, and toSerial gives back whole
// days only.
QDate fromSerial(double serial) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(serial))); }
double toSerial(const QDate& d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }

} // namespace

OwnerKeyboardBack::~OwnerKeyboardBack() {
    // Reactivates the owner only when it is still shown and has lost activation; a hidden or
    // already active owner is left alone.
    if (owner_ && owner_->isVisible() && !owner_->isActiveWindow())
        owner_->activateWindow();
}

QString displayText(const std::string& text) {
    QString s = qs(text);
    // CRLF is replaced before lone CR; the other order would turn each CRLF into two line breaks.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar(u'\r'), QChar(u'\n'));
    return s;
}

std::vector<std::string> qtNameFilters(const std::string& filter) {
    std::vector<std::string> out;
    const QStringList parts = qs(filter).split(u'|');
    // Parts are taken as name and pattern pairs. Example: "Text|*.txt;*.csv|All|*.*" gives "Text
    // (*.txt *.csv)" and "All (*.*)", and an unpaired last part is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        out.push_back(ss(parts[i].trimmed() + QStringLiteral(" (") + patterns.join(u' ') + u')'));
    }
    return out;
}

int QtUiService::messageBox(const MessageBoxRequest& r) {
    Box box(iconOf(r.type), r.caption.empty() ? qs(standardCaption(r.type)) : qs(r.caption),
            displayText(r.text), QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto& b : buttonsOf(r.buttons))
        box.addResultButton(qs(b.caption), b.result);
    // With defaultResult mrNone the first button is default; a result that no button has leaves no
    // default set.
    QPushButton* def = r.defaultResult != mrNone ? box.buttonOf(r.defaultResult) : box.firstButton();
    if (def)
        box.setDefaultButton(def);
    return box.run();
}

int QtUiService::messageBox2(TMessage2InfoRec& Info) {
    Box box(iconOf(Info.DlgType), qs(Info.Caption), QString(), QMessageBox::NoButton,
            QApplication::activeWindow());
    QStringList lines;
    // Lines with empty text are skipped, so they add no empty break.
    for (const auto& line : Info.Lines)
        if (!line.Text.empty())
            lines << htmlLine(line);
    // Rich text lets the spans and links render, and TextBrowserInteraction lets the links react
    // to mouse and keyboard.
    box.setTextFormat(Qt::RichText);
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.setText(lines.join(QStringLiteral("<br>")));
    for (const auto& b : buttonsOf(Info.Buttons, 3))
        box.addResultButton(qs(b.caption), b.result);
    QCheckBox* agree = nullptr;
    // The agreement box appears only for a non-zero mode and text that is not blank. Mode 1 keeps
    // the first button disabled until the box is ticked, and then follows each toggle.
    if (Info.AgreeMode != 0 && !blankText(qs(Info.AgreeText))) {
        agree = new QCheckBox(qs(Info.AgreeText));
        agree->setChecked(Info.Agreed);
        box.setCheckBox(agree);
        if (Info.AgreeMode == 1 && box.firstButton()) {
            QPushButton* first = box.firstButton();
            first->setEnabled(Info.Agreed);
            QObject::connect(agree, &QCheckBox::toggled, first, &QPushButton::setEnabled);
        }
    }
    const int result = box.run();
    // Agreed is written back only when the check box was shown; otherwise the caller's value
    // stays.
    if (agree)
        Info.Agreed = agree->isChecked();
    return result;
}

int QtUiService::messageDialog(const TMessageInfoRec& Info) {
    Box box(QMessageBox::NoIcon, qs(Info.Caption), QString(), QMessageBox::NoButton,
            QApplication::activeWindow());
    box.setTextFormat(Qt::RichText);
    // The message is escaped before newlines become <br>, because rich text ignores plain line
    // breaks.
    box.setText(QStringLiteral("<span style=\"color:%1\">%2</span>")
                    .arg(toQColor(Info.Color).name(),
                         displayText(Info.Message).toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"))));
    if (!Info.Details.empty()) {
        QStringList details;
        for (const auto& d : Info.Details)
            details << qs(d);
        box.setInformativeText(details.join(u'\n'));
    }
    if (Info.Kind == 1) {
        box.addResultButton(QStringLiteral("OK"), mrOk);
    } else {
        box.addResultButton(QStringLiteral("OK"), mrOk);
        box.addResultButton(QStringLiteral("キャンセル"), mrCancel);
    }
    // Kinds 2 and 3 add an agreement check box, with default text when AgreeText is empty; kind 2
    // also disables OK until the box is ticked.
    if (Info.Kind == 2 || Info.Kind == 3) {
        auto* agree = new QCheckBox(Info.AgreeText.empty() ? QStringLiteral("同意する") : qs(Info.AgreeText));
        box.setCheckBox(agree);
        if (Info.Kind == 2) {
            box.firstButton()->setEnabled(false);
            QObject::connect(agree, &QCheckBox::toggled, box.firstButton(), &QPushButton::setEnabled);
        }
    }
    return box.run();
}

InputDlgAnswer QtUiService::inputDialog(const InputDlgRequest& r) {
    InputDlgAnswer answer;
    answer.ValueText = r.ValueText;
    answer.Date1 = r.Date1;
    answer.Date2 = r.Date2;
    QWidget* parent = QApplication::activeWindow();
    // InputKind 1, shown with password echo, is always treated as required.
    const bool required = r.Required || r.InputKind == 1;

    if (r.InputKind == 4) {
        QDialog dlg(parent);
        dlg.setWindowTitle(qs(r.CaptionText));
        auto* layout = new QVBoxLayout(&dlg);
        auto* label = new QLabel(displayText(r.MessageText));
        label->setWordWrap(true);
        layout->addWidget(label);
        auto* form = new QFormLayout;
        // A value, minimum or maximum of 0 or below counts as unset: the edit then starts at today
        // and keeps Qt's own limits.
        auto makeEdit = [&](double value, double min, double max) {
            auto* e = new QDateEdit(value > 0 ? fromSerial(value) : QDate::currentDate());
            e->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
            if (min > 0)
                e->setMinimumDate(fromSerial(min));
            if (max > 0)
                e->setMaximumDate(fromSerial(max));
            e->setToolTip(qs(r.HintText));
            return e;
        };
        QDateEdit* d1 = makeEdit(r.Date1, r.MinDate1, r.MaxDate1);
        QDateEdit* d2 = makeEdit(r.Date2, r.MinDate2, r.MaxDate2);
        form->addRow(QStringLiteral("(自)"), d1);
        form->addRow(QStringLiteral("(至)"), d2);
        layout->addLayout(form);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        // A cancelled date dialog returns the request's dates, with result left at its default.
        if (dlg.exec() != QDialog::Accepted)
            return answer;
        answer.result = mrOk;
        answer.Date1 = toSerial(d1->date());
        answer.Date2 = toSerial(d2->date());
        return answer;
    }

    QInputDialog dlg(parent);
    dlg.setWindowTitle(qs(r.CaptionText));
    dlg.setLabelText(displayText(r.MessageText));
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("キャンセル"));
    // InputKind 2 is an editable combo box, so a value outside Items can be typed.
    if (r.InputKind == 2) {
        QStringList items;
        for (const auto& i : r.Items)
            items << qs(i);
        dlg.setComboBoxItems(items);
        dlg.setComboBoxEditable(true);
        dlg.setTextValue(qs(r.ValueText));
    } else {
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setTextValue(qs(r.ValueText));
        if (r.InputKind == 1)
            dlg.setTextEchoMode(QLineEdit::Password);
        // The line edit is looked up after text mode is set. Max length applies only when
        // positive, and InputKind 3 gets no key filter.
        if (auto* edit = dlg.findChild<QLineEdit*>()) {
            if (r.MaxLen > 0)
                edit->setMaxLength(r.MaxLen);
            if (r.InputKind != 3)
                if (QValidator* v = keyFilterValidator(r.KeyFilter, edit))
                    edit->setValidator(v);
            edit->setToolTip(qs(r.HintText));
        }
    }
    // The loop reopens the same dialog after a refused entry, with the typed text still in it.
    for (;;) {
        if (dlg.exec() != QDialog::Accepted)
            return answer;
        QString value = dlg.textValue();
        // InputKind 3 turns an empty or whitespace-only entry into "0", and it is exempt from the
        // required check below.
        if (r.InputKind == 3 && value.trimmed().isEmpty())
            value = QStringLiteral("0");
        // The hint chosen depends on whether a list is offered; after it the dialog is shown
        // again.
        if (r.InputKind != 3 && required && blankText(value)) {
            ui().messageBox(MsgDlgType::Information,
                            r.InputKind == 2 ? "入力または選択してから[OK]ボタンを押して下さい。"
                                             : "入力してから[OK]ボタンを押して下さい。",
                            mbOK);
            continue;
        }
        answer.result = mrOk;
        answer.ValueText = ss(value);
        return answer;
    }
}

bool QtUiService::inputBox(const InputBoxRequest& r, std::string& value) {
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(qs(r.caption));
    dlg.setLabelText(displayText(r.prompt));
    dlg.setTextValue(qs(r.value));
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("キャンセル"));
    if (r.password)
        dlg.setTextEchoMode(QLineEdit::Password);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    value = ss(dlg.textValue());
    return true;
}

FileDialogAnswer QtUiService::fileDialog(const FileDialogRequest& r) {
    QFileDialog dlg(QApplication::activeWindow(), qs(r.title), qs(r.initialDir));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    ShowSizesAndDatesInDefaultLocale(dlg);
    // The list shows each filter's own name ("中間ﾌｧｲﾙ (*.xml)"), not the patterns Qt appends.
    dlg.setOption(QFileDialog::HideNameFilterDetails);
    // Saving accepts a name that does not exist yet; opening accepts only an existing file.
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QStringList filters;
    for (const auto& f : qtNameFilters(r.filter))
        filters << qs(f);
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // filterIndex is 1-based; a value out of range leaves Qt's first filter selected.
        if (r.filterIndex >= 1 && r.filterIndex <= filters.size())
            dlg.selectNameFilter(filters[r.filterIndex - 1]);
    }
    if (!r.defaultExt.empty())
        dlg.setDefaultSuffix(qs(r.defaultExt));
    if (!r.fileName.empty())
        dlg.selectFile(qs(r.fileName));
    FileDialogAnswer answer;
    // The index starts as the request's, so a cancel, or a chosen filter that matches none,
    // returns it unchanged.
    answer.filterIndex = r.filterIndex;
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return answer;
    answer.accepted = true;
    answer.fileName = ss(dlg.selectedFiles().front());
    // With the patterns hidden the dialog may answer either form of the chosen filter.
    const QString chosen = dlg.selectedNameFilter();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        // Example: for the filter "Text (*.txt)", the chosen filter may be that whole string or
        // just "Text"; taking the left part up to the last " (" gives "Text".
        if (filters[i] == chosen || filters[i].left(filters[i].lastIndexOf(QStringLiteral(" ("))) == chosen) {
            answer.filterIndex = static_cast<int>(i) + 1;
            break;
        }
    }
    return answer;
}

bool QtUiService::folderDialog(const FolderDialogRequest& r, std::string& folder) {
    // An empty folder starts the dialog at root instead.
    const QString start = !r.folder.empty() ? qs(r.folder) : qs(r.root);
    QFileDialog dlg(QApplication::activeWindow(), qs(r.title), start);
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    ShowSizesAndDatesInDefaultLocale(dlg);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return false;
    folder = ss(dlg.selectedFiles().front());
    return true;
}

namespace {

// The platform dialogs work on a QPrinter: one for the chosen print queue, or a PDF printer for the
// folder printer (which is no queue the platform knows).
void selectQueue(QPrinter& qp, const std::vector<std::string>& printers, int index) {
    // An index out of range, or the PDF folder printer, leaves the QPrinter on its default queue.
    if (index >= 0 && index < static_cast<int>(printers.size()) && printers[static_cast<std::size_t>(index)] != pdfPrinterName)
        qp.setPrinterName(qs(printers[static_cast<std::size_t>(index)]));
}

int indexOfQueue(const QPrinter& qp, const std::vector<std::string>& printers, int fallback) {
    // A printer that is not in native format, such as PDF output, maps to no queue and keeps the
    // fallback; so does a name that is not in the list.
    if (qp.outputFormat() != QPrinter::NativeFormat)
        return fallback;
    for (std::size_t i = 0; i < printers.size(); ++i)
        if (qs(printers[i]) == qp.printerName())
            return static_cast<int>(i);
    return fallback;
}

} // namespace

// The print dialog offers the system's printers as the program knows them: the print queues and the
// PDF folder printer, which writes each document under the next free number and never over a file.
// It has no printing into a file of the user's choosing.
PrintDialogAnswer QtUiService::printDialog(const PrintDialogRequest& r) {
    QDialog dlg(QApplication::activeWindow());
    dlg.setObjectName(QStringLiteral("PrintDialog"));
    dlg.setWindowTitle(QStringLiteral("印刷"));
    auto* form = new QFormLayout;
    auto* printers = new QComboBox(&dlg);
    printers->setObjectName(QStringLiteral("printerCombo"));
    for (const std::string& name : r.printers)
        printers->addItem(qs(name));
    if (r.printerIndex >= 0 && r.printerIndex < printers->count())
        printers->setCurrentIndex(r.printerIndex);
    form->addRow(QStringLiteral("プリンタ名(&N):"), printers);

    // The page bounds are at least 1, and maxPage is at least minPage: minPage 0 and maxPage 0
    // give the range 1 to 1.
    const int minPage = std::max(1, r.minPage), maxPage = std::max(minPage, r.maxPage);
    auto* all = new QRadioButton(QStringLiteral("すべて(&A)"), &dlg);
    all->setObjectName(QStringLiteral("rangeAll"));
    auto* pages = new QRadioButton(QStringLiteral("ページ指定(&G)"), &dlg);
    pages->setObjectName(QStringLiteral("rangePages"));
    auto* from = new QSpinBox(&dlg);
    from->setObjectName(QStringLiteral("fromPage"));
    auto* to = new QSpinBox(&dlg);
    to->setObjectName(QStringLiteral("toPage"));
    for (QSpinBox* box : {from, to})
        box->setRange(minPage, maxPage);
    // The values are set before the valueChanged connections below, so clamping them does not
    // switch the range to pages.
    from->setValue(std::clamp(r.fromPage, minPage, maxPage));
    to->setValue(std::clamp(r.toPage, minPage, maxPage));
    (r.range == PrintRangeKind::PageNumbers ? pages : all)->setChecked(true);
    auto* range = new QHBoxLayout;
    range->addWidget(all);
    range->addWidget(pages);
    range->addWidget(from);
    range->addWidget(new QLabel(QStringLiteral("～"), &dlg));
    range->addWidget(to);
    form->addRow(QStringLiteral("印刷範囲:"), range);
    // Choosing pages switches the range to them.
    for (QSpinBox* box : {from, to})
        QObject::connect(box, &QSpinBox::valueChanged, pages, [pages] { pages->setChecked(true); });

    auto* copies = new QSpinBox(&dlg);
    copies->setObjectName(QStringLiteral("copies"));
    copies->setRange(1, 99);
    copies->setValue(std::clamp(r.copies, 1, 99));
    form->addRow(QStringLiteral("部数(&C):"), copies);
    auto* collate = new QCheckBox(QStringLiteral("部単位で印刷(&O)"), &dlg);
    collate->setObjectName(QStringLiteral("collate"));
    collate->setChecked(r.collate);
    form->addRow(QString(), collate);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    // With no printers OK is disabled, so the dialog can only be cancelled.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(printers->count() > 0);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dlg);
    layout->addLayout(form);
    layout->addWidget(buttons);
    printers->setFocus();

    if (dlg.exec() != QDialog::Accepted)
        return {};
    PrintDialogAnswer a;
    a.accepted = true;
    // currentIndex is -1 only for an empty combo box, and then the request's index is kept.
    a.printerIndex = printers->currentIndex() >= 0 ? printers->currentIndex() : r.printerIndex;
    a.range = pages->isChecked() ? PrintRangeKind::PageNumbers : PrintRangeKind::AllPages;
    // Reversed spin boxes are put in order: from 5 and to 2 give pages 2 to 5. For all pages the
    // request's minPage and maxPage are returned as given, without clamping.
    a.fromPage = a.range == PrintRangeKind::PageNumbers ? std::min(from->value(), to->value()) : r.minPage;
    a.toPage = a.range == PrintRangeKind::PageNumbers ? std::max(from->value(), to->value()) : r.maxPage;
    a.copies = copies->value();
    a.collate = collate->isChecked();
    return a;
}

PrinterSetupAnswer QtUiService::printerSetupDialog(const PrinterSetupRequest& r) {
    QPrinter qp(QPrinter::HighResolution);
    selectQueue(qp, r.printers, r.printerIndex);
    // The paper and orientation are applied before the dialog opens, so it shows them; orientation
    // 1 is landscape and any other value portrait.
    qp.setPageSize(pageSizeOf(r.paper, 0, 0));
    qp.setPageOrientation(r.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPageSetupDialog dlg(&qp, QApplication::activeWindow());
    if (dlg.exec() != QDialog::Accepted)
        return {};
    PrinterSetupAnswer a;
    a.accepted = true;
    // The answer is read back from the QPrinter that the dialog edited.
    a.printerIndex = indexOfQueue(qp, r.printers, r.printerIndex);
    a.paper = paperNumberOf(qp.pageLayout().pageSize());
    a.orientation = qp.pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    return a;
}

namespace {
TColor fromQColor(const QColor& c) {
    // Red fills the low byte, then green, then blue, and alpha is dropped: QColor(255, 128, 0)
    // gives 0x0080FF.
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}
} // namespace

// Qt keeps the custom colours of its colour dialog for the process: they are set from the request and
// read back after the dialog, whichever way it closed.
ColorDialogAnswer QtUiService::colorDialog(const ColorDialogRequest& r) {
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, toQColor(r.customColors[static_cast<std::size_t>(i)]));
    QColorDialog dlg(toQColor(r.color), QApplication::activeWindow());
    dlg.setOption(QColorDialog::DontUseNativeDialog, true);
    ColorDialogAnswer a;
    a.accepted = dlg.exec() == QDialog::Accepted;
    // A cancel keeps the request's colour, while the custom colours below are read back either
    // way.
    a.color = a.accepted ? fromQColor(dlg.selectedColor()) : r.color;
    for (int i = 0; i < 16; ++i)
        a.customColors[static_cast<std::size_t>(i)] = fromQColor(QColorDialog::customColor(i));
    return a;
}

} // namespace zr
