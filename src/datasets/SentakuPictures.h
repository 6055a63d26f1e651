#pragma once
// The grid pictures both data lists draw by program: a blank cell and the cloud-share mark.
#include <QPixmap>

namespace zr::sentakupics {

QPixmap Blank();
QPixmap Cloud();

} // namespace zr::sentakupics
