#pragma once

class QWidget;

namespace nemora {

// The opacity of content handed between the reveal and the editable field
// that takes the text over.
class GeneratedContentHandoff {
public:
    GeneratedContentHandoff() = delete;

    // Sets `content`'s opacity (0 to 1), keeping one opacity effect on it.
    static void apply(QWidget& content, double opacity);
};

}  // namespace nemora
