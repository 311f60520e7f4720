// Sources of the sample movies, built in code and compiled by the movie compiler like any
// source: one per lesson item (animations, exercises and az items with answer areas that
// call evaluate, poems), the nineteen reward movies and the opening titles. Colours, shapes,
// motion and tones follow from the movie's name, so no two items look or sound alike.
#pragma once
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace kh::studio {

struct SampleMovie {
  nlohmann::json source;
  std::map<std::string, std::string> assets;  // file name in the source -> bytes
};

// The movie of a lesson item by its name ("o_f2_a1", "d_f1_i2", "o_f2_az1", "namaz_s_a1",
// "sh_olum2"). Exercise and az items ask for one of two or three answers: the right one
// leads to a last frame that calls evaluate with the exercise's time bands, a wrong one to
// a short "try again" and back to the question.
SampleMovie itemMovie(const std::string& name);
// Reward movie t<n>, n = 1..19: about five seconds of celebration, each its own.
SampleMovie rewardMovie(int n);
// The opening titles (tizer).
SampleMovie tizerMovie();

// Compiles a sample movie into file bytes.
bool buildSampleMovie(const SampleMovie& movie, std::string& bytes, std::string& error);

}  // namespace kh::studio
