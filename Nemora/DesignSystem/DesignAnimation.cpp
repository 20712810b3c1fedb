/*
 * Configures a Qt animation from the stored curve and times, wrapping it in a group when there is
 * a delay.
 */
#include "DesignSystem/DesignAnimation.h"

#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

namespace nemora {

QAbstractAnimation* DesignAnimation::apply(QVariantAnimation* animation) const {
    animation->setEasingCurve(easing);
    animation->setDuration(static_cast<int>(duration.count()));
    if (delay.count() <= 0) return animation;
    // Takes the animation's parent now, since addAnimation() makes the group the new parent.
    auto* group = new QSequentialAnimationGroup(animation->parent());
    group->addPause(static_cast<int>(delay.count()));
    group->addAnimation(animation);
    return group;
}

}  // namespace nemora
