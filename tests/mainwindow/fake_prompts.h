/*
 * Answers the main window's prompts from fields a test sets and records what each call was given.
 * A test then checks the messages, questions and completion reports afterwards.
 */
#pragma once

#include <QCoreApplication>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/worker_stop_list.h"
#include "mainwindow/main_prompts.h"

namespace kuren::test {

// Answers the main window's questions from a script and records what it was asked.
class FakePrompts : public IMainPrompts {
  public:
    void Message(const std::string& text, PromptIcon) override { messages.push_back(text); }
    // Each question takes the next scripted answer in order. Once the script runs out, every
    // further question gets No.
    bool AskYesNo(const std::string& text, PromptIcon) override {
        questions.push_back(text);
        if (answers.empty()) {
            return false;
        }
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    CompletionChoice ShowCompletion(const std::string& text) override {
        reports.push_back(text);
        // The chosen completion choice is returned once, then goes back to Closed for later
        // reports.
        return std::exchange(completionChoice, CompletionChoice::Closed);
    }
    void ShowCancelling(CWorkerStopList& workers) override {
        ++cancellingShown;
        // Cancels and waits for the workers, then releases them, all before returning and without
        // showing a box.
        workers.CancelAndWait();
        workers.Release();
    }
    std::optional<std::string> ExtractOptionsDialog(ExtractDialogUse use, const std::string& url,
                                                    CExtractOptions&) override {
        extractCalls.emplace_back(use, url);
        return extractAnswer;
    }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;  // then No
    std::vector<std::string> reports;
    CompletionChoice completionChoice = CompletionChoice::Closed;  // once
    int cancellingShown = 0;
    std::vector<std::pair<ExtractDialogUse, std::string>> extractCalls;
    std::optional<std::string> extractAnswer;
};

}  // namespace kuren::test
