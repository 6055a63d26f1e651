#pragma once
// Data roots of the data-root builder for the tests: built once per version of the builder and the
// schema scripts and kept in the build folder, since every test runs in a process of its own.
#include <string>

namespace zr::test {

// The root with the given data sets (the builder's --sets; empty for its default sets). Built under a
// private name and renamed into place, so parallel test processes never see half of it. Throws
// std::runtime_error with the builder's output when it fails. Shared adds the builder's network-drive
// layout (--shared), Combined the stand-alone combined data set with its two members (--combined).
// SystemAt ("0.3.0") makes the system database the update steps' oldest (--system-at), SetsAt ("0.1.0")
// the data sets (--sets-at).
std::string BuiltDataRoot(const std::string& sets, bool shared = false, bool combined = false,
                          const std::string& systemAt = "", const std::string& setsAt = "");

// The text of the builder's entry point and of every module of the tools' package it may use, in name
// order: the part of a cached root's key that changes when the builder does.
std::string BuilderSourceText();

} // namespace zr::test
