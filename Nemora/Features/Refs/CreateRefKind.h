/*
 * Defines the kinds of ref that can be created, a fixed list of them and their conversion to and
 * from strings.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

namespace nemora {

// What the create form makes.
enum class CreateRefKind { branch, tag };

constexpr std::array<CreateRefKind, 2> allCreateRefKinds{CreateRefKind::branch, CreateRefKind::tag};

QString rawValue(CreateRefKind kind);
std::optional<CreateRefKind> createRefKindFromRawValue(const QString& raw);

}  // namespace nemora
