// The leaderboard server's side of the social interface (engine-internal): Social.cpp signs in, reports
// and loads through it when a server is configured.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/social.h"

namespace tv::social {

namespace detail {
/// Marks the local user signed in (or out) for this app run.
void setAuthenticated(bool on);
} // namespace detail

/// Runs `fn` on the main thread in a later frame (dropped when no engine runs).
void later(std::function<void()> fn);

namespace server {
/// A server is configured.
bool active();
/// The name the player registers (or registered) with; empty when none is known.
std::string playerName();
/// The settings store holds the player's token.
bool hasToken();
/// Registers `name`; on success the token and the name are kept in the settings store.
void registerName(const std::string& name, std::function<void(bool ok, std::string message)> done);
/// Sends the best round kept to `board` unless it was sent already; true when a request went out, after
/// whose answer the board is loaded again.
bool submitBest(const std::string& board);
/// Loads the server's summary of `board` for the player; nothing when the server doesn't answer.
void loadSummary(const std::string& board, std::function<void(std::optional<BoardView>)> done);
} // namespace server

} // namespace tv::social
