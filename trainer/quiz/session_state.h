// The state of one question session: filled by the question selection,
// run by the session loop and the answer checking, read by the evaluation
// (which also prepares replays).  One instance lives for the whole run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace trainer {

inline constexpr int kMaxSessionQuestions = 200;

struct SessionState {
  std::vector<double> questionList;  // question numbers in asking order (from index 0)
  std::int16_t sessionSize = 0;
  std::int16_t currentIndex = 1;     // position of the question being asked, from 1
  std::string sessionTitle;
  double titleColumn = 0;
  bool learningMode = false;
  bool replayMode = false;
  bool formalExam = false;
  bool replayPending = false;
  std::vector<std::string> givenAnswers;  // parallel to questionList in a replay
  std::int16_t answeredCount = 0;
  std::int16_t rightCount = 0;
  std::int16_t wrongCount = 0;
  std::vector<std::int16_t> wrongQuestions;
  std::vector<std::string> wrongAnswers;
  std::int16_t questionPoints = 0;
  std::int16_t pointsPossible = 0;
  std::int16_t pointsEarned = 0;
  std::string startTime, endTime;  // hh:mm:ss
  std::int64_t startedAt = 0, endedAt = 0;  // the same moments, console::SecondsSinceEpoch
  bool sessionFinished = false;
  // The wrong answers of the finished session could not be appended to
  // the error protocol file; the evaluation says so.
  bool protocolUnwritten = false;
  std::int16_t savedSessionSize = 0;
  double lowerBound = 0, upperBound = 0;  // range of the random draw
};

SessionState& Session();

}  // namespace trainer
