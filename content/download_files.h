// Names of the files a package download streams to. Every transfer has its own
// "<zip>.dl<n>" (the network writes a part file beside it while it runs and renames it when
// the download is complete), so two downloads of one package never land in one file, and
// a finished one is never replaced under an install that reads it; the install queue
// moves the finished file to the zip path when its turn comes.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace kh {

// A new name for the next download of zip (numbers count up through the run).
std::filesystem::path nextDownloadTarget(const std::filesystem::path& zip);
// True for a download file or its part file ("f1.zip.dl3", "tashvigh.zip.dl1.part-Ab12Cd").
bool isDownloadFileName(const std::string& fileName);
// Removes download files left by a run that was cut off, up to maxDepth folders below root.
int sweepDownloadLeftovers(const std::filesystem::path& root, int maxDepth = 4);
// True when name can stand for one file inside a folder: not empty, no '/', not "." or "..",
// and otherwise a safe relative name.
bool isPlainFileName(const std::string& name);

}  // namespace kh
