/*
 * Handles what happens before the application object exists. A lone terminal option becomes a text
 * and an exit status. One throwaway X connection, opened and closed again, tells whether a display
 * answers. XDG_RUNTIME_DIR is pointed at the program's lock folder when it names no existing
 * directory. The three are independent, but the last changes the process environment, so it helps
 * only if it runs before anything reads that variable.
 */
#include "app/AppEntry.h"

#include "platform/log.h"
#include "platform/named_mutex.h"

#include <xcb/xcb.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#ifndef ZR_PROGRAM_VERSION
// When ZR_PROGRAM_VERSION is not defined at compile time, --version prints "zarumi_rendo unknown".
#define ZR_PROGRAM_VERSION "unknown"
#endif

namespace zr::app {

namespace {
// An option rather than a caller's argument: "--…", or "-" and a letter (a caller's window id may
// carry a sign, "-5,1025,7,…").
bool looksLikeOption(const std::string& Arg) {
    // A prefix test. "-5,1025,…" is no option because '5' is no letter, and a lone "-" is too
    // short, so both go on as caller arguments.
    if (Arg.rfind("--", 0) == 0)
        return true;
    return Arg.size() >= 2 && Arg[0] == '-' && std::isalpha(static_cast<unsigned char>(Arg[1]));
}
} // namespace

// Only exactly one argument can be a terminal option; none or several fall through to the command
// line's own handling.
std::optional<TTerminalAnswer> TerminalOption(const std::vector<std::string>& Args) {
    if (Args.size() != 1)
        return std::nullopt;
    if (Args[0] == "--help" || Args[0] == "-h")
        return TTerminalAnswer{UsageText(), 0};
    if (Args[0] == "--version")
        return TTerminalAnswer{VersionText(), 0};
    if (looksLikeOption(Args[0]))
        return TTerminalAnswer{"zarumi_rendo: 不明なオプションです: " + Args[0] + "\n\n" + UsageText(), 2, true};
    return std::nullopt;
}

std::string UsageText() {
    return "使い方: zarumi_rendo [ウィンドウID,メッセージ番号,パラメータ,中間ファイル]\n"
           "\n"
           "減価償却資産の連動データ（中間ファイル）を作成するウィザードです。\n"
           "\n"
           "  引数なし         単独で起動します。中間ファイルはウィザードのページで指定します。\n"
           "  ウィンドウID,メッセージ番号,パラメータ,中間ファイル\n"
           "                   呼び出し元のプログラムから起動します。カンマで区切った四つの項目を\n"
           "                   一つの引数で渡します: 呼び出し元の X11 ウィンドウID、結果を知らせる\n"
           "                   メッセージ番号、パラメータ（以上 10 進数）、作成する中間ファイルのパス。\n"
           "                   終了時に結果を呼び出し元へ送ります。\n"
           "  --help, -h       この説明を表示して終了します。\n"
           "  --version        バージョンを表示して終了します。\n"
           "\n"
           "終了コード: 0 作成しました、1 キャンセルしました、2 失敗しました（画面に接続できない場合を含む）。\n"
           "\n"
           "環境変数:\n"
           "  DISPLAY                  接続する X ディスプレイ（必須。Xvfb も使えます）\n"
           "  ZARUMI_PROGRAM_DIR       プログラムフォルダ（AppInfo.ini の場所。既定: 実行ファイルのフォルダ）\n"
           "  ZARUMI_DATA_ROOT         全ユーザー共通のアプリケーションデータフォルダ\n"
           "                           （既定: ~/.local/share/zarumi-rendo）\n"
           "  ZARUMI_DOCUMENTS         ドキュメントフォルダ（フォルダなしのファイル名の置き場所）\n"
           "  ZARUMI_TEMP              一時フォルダ\n"
           "  ZARUMI_APPDATA           ユーザーごとのアプリケーションデータフォルダ\n"
           "  ZARUMI_REGISTRY          レジストリの代わりのファイル（既定: /etc/zarumi-rendo/registry.ini）\n"
           "  ZARUMI_MOUNTINFO         マウント情報のファイル（既定: /proc/self/mountinfo）。ネットワークドライブは\n"
           "                           AppInfo.ini の [NetDrive] に「Z=/mnt/kaikei」の形で書きます\n"
           "  FIREBIRD, FIREBIRD_LOCK  データベースエンジンのルートとロックフォルダ\n"
           "                           （既定: プログラムフォルダの隣の firebird）\n"
           "  ZR_GBAK, ZR_ISQL         バックアップツールと SQL ツール（既定: /usr/bin/gbak, /usr/bin/isql-fb）\n"
           "  ZARUMI_PDF_PRINTER       「PDF」プリンタの出力フォルダ（なければ AppInfo.ini の [Print] PdfPrinter）\n"
           "  ZARUMI_BOX_JOURNAL       表示するメッセージボックスをすべて追記するファイル（テスト用。通常は設定しません）\n"
           "  TEMP                     システムの一時フォルダとして使うフォルダ（あれば）\n"
           "  TMPDIR                   作業フォルダを作る場所（既定: /tmp）\n"
           "  XDG_RUNTIME_DIR          ロックファイルのフォルダ（なければ /tmp/zarumi-rendo-locks-<uid>）\n"
           "  QT_QPA_PLATFORM          Qt の画面プラットフォーム（xcb 以外ならディスプレイの確認をしません）\n"
           "  CUPS_SERVER              印刷に使う CUPS サーバー\n"
           "  QT_LOGGING_RULES         ログの出力（例: \"zr.*.debug=true\" で記録だけのエラーを標準エラーへ）\n";
}

std::string VersionText() { return std::string("zarumi_rendo ") + ZR_PROGRAM_VERSION + "\n"; }

std::string NoDisplayMessage(const char* Display) {
    // A null or empty DISPLAY gets the "not set" wording instead of an empty value.
    const std::string named = Display && *Display ? std::string("DISPLAY=") + Display : "DISPLAY が設定されていません";
    return "zarumi_rendo: 画面に接続できません（" + named + "）。X ディスプレイ（Xvfb など）の上で起動してください。";
}

bool DisplayReachable() {
    // Another platform of Qt's chosen by name reports for itself; only X is checked here.
    if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return true;
    // A null display name makes xcb use DISPLAY; xcb_connect returns a connection object even on
    // failure, so its error flag is tested and it is always disconnected.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool reached = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return reached;
}

void EnsureRuntimeFolder() {
    // A set variable is kept only if it names an existing directory; otherwise it is overwritten
    // with the lock folder.
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        struct stat st {};
        if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode))
            return;
    }
    try {
        const std::string folder = NamedMutex::lockFolder();
        ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    } catch (const std::exception& e) {
        // Qt then makes its own fallback and says so; the locks report their own failure later.
        logPassedOver(lcApp(), "runtime folder", e);
    }
}

} // namespace zr::app
