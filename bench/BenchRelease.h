// The releases that the benchmarks of whole runs serve, and what a client
// fetches of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

constexpr char kOfferedVersion[] = "2.0.1.0";
// The version a client records before its run, when the tree holds an
// earlier release: patches and a bundle start from it.
constexpr char kInstalledVersion[] = "2.0.0.9";

// "file000001.dat" for 1.
std::string FileName(int index);

// Writes the files `step`, 2 × `step`, ... up to `files` (by FileName) into
// `directory`, made if need be: each `fileSize` bytes of noise drawn from
// `seed`, no two files of one seed alike.
void WriteNoiseFiles(const std::filesystem::path& directory, int files, uint64_t fileSize, unsigned seed,
                     int step = 1);

// What the program fetches in a run of a release of `files` served at
// 127.0.0.1:`port`, in its order: the version reply, the list, each file.
std::vector<std::string> UrlsOfRun(int files, uint16_t port);

// A configuration for `curl -K` that fetches each of `urls` into "out0",
// "out1", ... in curl's directory, over one connection where the server
// keeps it: 100,000 URLs do not fit a command line.
void WriteCurlConfig(const std::filesystem::path& file, const std::vector<std::string>& urls);

// The median of a measurement's rounds.
double Median(std::vector<double> values);
// A count with a comma between each three digits: "16,650,009".
std::string Grouped(double value);
