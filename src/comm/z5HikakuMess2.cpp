#include "comm/z5HikakuMess2.h"

#include "data/uAccFunction2Win.h"
#include "ui_z5HikakuMess2.h"

#include <QLabel>
#include <QPushButton>

namespace zr {

namespace {

void colour(QLabel* label, const QColor& c) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
}

} // namespace

TfmHikakuMess2::TfmHikakuMess2(QWidget* parent) : TPlainForm(parent), ui_(std::make_unique<Ui::TfmHikakuMess2>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setPosition(poScreenCenter);
    colour(ui_->Label5, Qt::blue);
    colour(ui_->Label8, Qt::blue);
    colour(ui_->Label6, QColor(0x80, 0, 0));
    colour(ui_->Label9, QColor(0x80, 0, 0));
    Overwrite = true;
    const int ppi = logicalDpiX();
    resize(uAccFunction2::ScaleByPPI(456, ppi, 96), uAccFunction2::ScaleByPPI(190, ppi, 96));
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TfmHikakuMess2::~TfmHikakuMess2() = default;

QLabel* TfmHikakuMess2::Label(int Index) const {
    return findChild<QLabel*>(QStringLiteral("Label%1").arg(Index));
}
QPushButton* TfmHikakuMess2::Button1() const { return ui_->Button1; }
QPushButton* TfmHikakuMess2::Button2() const { return ui_->Button2; }

void TfmHikakuMess2::Button1Click() {
    Overwrite = true;
    close();
}

void TfmHikakuMess2::Button2Click() {
    Overwrite = false;
    close();
}

} // namespace zr
