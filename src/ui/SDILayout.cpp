/*
 * Pure arithmetic for fitting a form to the display, with no shared state between the functions.
 * MulDiv is the rounding step that ComputeFormScale uses to turn point sizes into pixel sizes at
 * the screen's density. The rectangle helpers cover a form's life: DefaultFormRect when nothing is
 * stored, ClampFormRect when a stored rectangle is restored, FormSizeToStore on close, and
 * ComputeFormPosition for dialog placement. The hint, colour and label helpers only map inputs to
 * outputs.
 */
#include "ui/SDILayout.h"

#include "data/uAccFunction2Win.h"
#include "data/uAccTaxCmp.h"
#include "ui/z5PlainForm.h"

#include <algorithm>
#include <cmath>

namespace zr::sdi {

std::string LongHint(const std::string& hint) {
    return splitHint(QString::fromStdString(hint)).second.toStdString();
}

std::string ShortHint(const std::string& hint) {
    return splitHint(QString::fromStdString(hint)).first.toStdString();
}

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    // The product is taken in 64 bits, so a × b cannot overflow before the division.
    const long long num = static_cast<long long>(a) * b;
    // C++ division truncates toward zero, so q is too small in magnitude whenever the remainder is
    // at least half of c. For example, MulDiv(7, 3, 2) gives num 21, q 10 and r 1; since 2 ≥ 2 the
    // result is 11. MulDiv(-7, 3, 2) gives q -10 and r -1; the signs differ, so the result is -11.
    const long long q = num / c, r = num % c;
    // Rounds half away from zero.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c)))
        return static_cast<int>(q + (((num < 0) != (c < 0)) ? -1 : 1));
    return static_cast<int>(q);
}

FormScale ComputeFormScale(int standardSize, int displaySize, int ppi) {
    FormScale s;
    // The screen's density serves as the base only when the standard font is size 10; any other
    // standard size keeps 96.
    s.base = standardSize == 10 ? ppi : 96;
    // Worked example: standardSize 10, displaySize 12 and ppi 120 give base 120. standard is
    // 1200/96 = 12.5, which rounds to 13, and display is 1440/96 = 15.
    const int standard = MulDiv(standardSize, ppi, 96);
    const int display = MulDiv(displaySize, ppi, 96);
    // A standard font of no size cannot be compared with: the form keeps its scale.
    s.percent = standard > 0 ? static_cast<int>(std::trunc(static_cast<double>(display) / standard * 100.0)) : 100;
    // Held as money (four decimals) and rounded half away from zero to a whole number.
    const double exact = static_cast<double>(s.base) * s.percent / 100.0;
    const Currency money = static_cast<Currency>(std::llround(exact * 10000.0));
    s.target = static_cast<int>(uAccTaxCmp::ZeiHasuuSyori(1, money) / 10000);
    return s;
}

GridColorSet GridColors(int Mode, std::int32_t ColHeaderColor, std::int32_t ActiveColor, std::int32_t ClientColor,
                        std::int32_t ClientColor1, std::int32_t ClientColor2, int connectMode) {
    GridColorSet c{};
    c.FixedBackColor = static_cast<std::uint32_t>(ColHeaderColor);
    c.FixedBorderColor = 0x808080;
    c.BackColor = static_cast<std::uint32_t>(ClientColor);
    c.OddRowBackColor = static_cast<std::uint32_t>(ClientColor);
    c.FocusBorderColor = static_cast<std::uint32_t>(ActiveColor);
    c.BorderColor = 0x808080;
    // The through-border colour depends only on connectMode: one colour for modes 1 and 2, the
    // other for every other mode.
    c.ThruBorderColor = (connectMode == 1 || connectMode == 2) ? 0x246BFF : 0x008000;
    c.DisabledColor = 0x808080;
    c.VoidAreaColor = 0x80000011; // clGrayText
    // The row colours are first set for Mode 1 and then overwritten for every other Mode.
    if (Mode != 1) {
        c.BackColor = static_cast<std::uint32_t>(ClientColor1);
        c.OddRowBackColor = static_cast<std::uint32_t>(ClientColor2);
    }
    return c;
}

QRect DefaultFormRect(int formPPI, int frameThickness) {
    using uAccFunction2::AdjustFrameSize;
    using uAccFunction2::ScaleByPPI;
    // The design size is first scaled from 96 to the form's density, and the frame adjustment is
    // applied to the scaled value.
    const int height = AdjustFrameSize(ScaleByPPI(648, formPPI, 96), 0, frameThickness);
    const int width = AdjustFrameSize(ScaleByPPI(1012, formPPI, 96), 0, frameThickness);
    return QRect(0, 0, width, height);
}

QRect ClampFormRect(const QRect& stored, const QRect& available) {
    // An empty area would give std::clamp a bound below 1 or a high bound under the low one, so
    // the stored rectangle is returned as it is.
    if (available.isEmpty())
        return stored;
    // The size is clamped first so that the position bounds below never cross. For example, stored
    // (1900, 100, 800×600) in (0, 0, 1920×1080) keeps 800×600, and left becomes clamp(1900, 0,
    // 1120) = 1120.
    const int width = std::clamp(stored.width(), 1, available.width());
    const int height = std::clamp(stored.height(), 1, available.height());
    const int left = std::clamp(stored.left(), available.left(), available.left() + available.width() - width);
    const int top = std::clamp(stored.top(), available.top(), available.top() + available.height() - height);
    return QRect(left, top, width, height);
}

StoredFormSize FormSizeToStore(bool maximized, const QRect& geometry, QSize mainClient, int frameThickness) {
    StoredFormSize s;
    // When maximized, top and left stay 0 and the size is the main window's client area less the
    // frame thickness.
    if (maximized) {
        s.height = mainClient.height() - frameThickness;
        s.width = mainClient.width() - frameThickness;
    } else {
        // A negative position, such as a form dragged partly off the left or top edge, is stored
        // as 0.
        s.top = std::max(geometry.top(), 0);
        s.left = std::max(geometry.left(), 0);
        s.height = geometry.height();
        s.width = geometry.width();
    }
    // Any stored position beyond the main client area is reset to 0.
    if (s.top > mainClient.height())
        s.top = 0;
    if (s.left > mainClient.width())
        s.left = 0;
    return s;
}

FormPositionResult ComputeFormPosition(const FormPositionInput& in) {
    FormPositionResult r;
    const int right = in.workArea.left() + in.workArea.width();
    const int bottom = in.workArea.top() + in.workArea.height();
    // The current position is kept only after the first setup, and only when it lies strictly
    // inside the work area; an x or y of 0 counts as outside.
    if (!in.firstSetup && in.current.x() > 0 && in.current.x() < right && in.current.y() > 0 &&
        in.current.y() < bottom) {
        r.keep = true;
        r.pos = in.current;
        return r;
    }
    const int w = in.size.width(), h = in.size.height();
    int left = 0, top = 0;
    // Mode 2 centres the dialog over the main form. Mode 1 centres it on the X, Y, W, H rectangle,
    // offset within the main form by two frames, two captions and the menu. Any other mode, or a
    // hidden main form, leaves left and top at 0 and asks for screen centring.
    if ((in.mode == 2 || in.mode == 1) && in.mainShowing) {
        const QRect& m = in.mainForm;
        if (in.mode == 2) {
            left = m.left() + (m.width() - w) / 2;
            top = m.top() + (m.height() - h) / 2;
        } else {
            left = m.left() + 2 * in.frame + in.X + in.W / 2 - w / 2;
            top = m.top() + 2 * in.frame + 2 * in.caption + in.menu + in.Y + in.H / 2 - h / 2;
        }
    } else {
        r.screenCenter = true;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    // A form that overruns the right or bottom edge is pulled back inside; with w 400 and right
    // 1920, a left of 1700 becomes 1520. A form wider than the work area ends up with a negative
    // left.
    if (left + w > right)
        left = right - w;
    if (top + h > bottom)
        top = bottom - h;
    // Only dialog-style forms have the negative coordinates from the pull-back raised to 0 again.
    if (in.dialogStyle) {
        left = std::max(left, 0);
        top = std::max(top, 0);
    }
    r.pos = QPoint(left, top);
    return r;
}

std::string IryouLabel(const std::string& caption) {
    auto replaceAll = [](std::string s, const std::string& from, const std::string& to) {
        // The search resumes after the inserted text, so a replacement is never scanned again.
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
        return s;
    };
    // The longer pattern is replaced first; the reverse order would turn "本・支店" into "本・施設".
    return replaceAll(replaceAll(caption, "本・支店", "施設"), "支店", "施設");
}

} // namespace zr::sdi
