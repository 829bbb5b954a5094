// SPDX-License-Identifier: GPL-3.0-or-later
// TMainWin: the default encryption method, password expiry and the status line.
#include "app/MainWin.h"

#include "app/Messages.h"
#include "app/ReadableColours.h"
#include "app/StatusBar.h"
#include "engine/container/TKV_Pwd.h"
#include "passwords/TKV_PwdTable.h"
#include "windowcore/StatusLine.h"
#include "windowcore/TKV_PrgState.h"

#include <QToolButton>
#include <QWidget>

namespace {

void PaintCaption(QToolButton* button, const QColor& colour)
{
    // Only the caption's colour is the button's own; the rest follows the desktop's palette.
    QPalette own;
    own.setColor(QPalette::ButtonText, colour);
    own.setColor(QPalette::WindowText, colour);
    button->setPalette(own);
}

void FollowTimer(QTimer& timer, bool on)
{
    if (on && !timer.isActive()) timer.start();
    if (!on) timer.stop();
}

} // namespace

void TMainWin::ShowMethodOnButtons(QToolButton* down)
{
    down->setChecked(true);
    PaintMethodCaptions();
}

void TMainWin::PaintMethodCaptions()
{
    // On a dark palette black would vanish: the captions that are black on a light one come near the
    // text's own colour, and the blue one stays blue, lighter.
    const QColor background = palette().color(QPalette::Button);
    const QColor down = ReadableColour(QColor(Qt::blue), background, kReadableContrast);
    const QColor up = ReadableColour(QColor(Qt::black), background, kTextContrast);
    for (QToolButton* button : {DES_Button, TDES_Button, IDEA_Button})
        PaintCaption(button, button->isChecked() ? down : up);
}

void TMainWin::SetDES()
{
    DefaultMethod = kMethodDes;
    ShowMethodOnButtons(DES_Button);
    NotifyOfMethodChange();
}

void TMainWin::SetIDEA()
{
    DefaultMethod = kMethodIdea;
    ShowMethodOnButtons(IDEA_Button);
    NotifyOfMethodChange();
}

void TMainWin::SetTripleDES()
{
    DefaultMethod = kMethodTripleDes;
    ShowMethodOnButtons(TDES_Button);
    NotifyOfMethodChange();
}

void TMainWin::NotifyOfMethodChange()
{
    SetPwdExpired();
    UpdateStatus(QString::fromUtf8(kMethodChangedMessage));
}

void TMainWin::SetButtonsInStatus()
{
    switch (DefaultMethod) {
    case kMethodIdea:
        ShowMethodOnButtons(IDEA_Button);
        break;
    case kMethodDes:
        ShowMethodOnButtons(DES_Button);
        break;
    case kMethodTripleDes:
        ShowMethodOnButtons(TDES_Button);
        break;
    default:
        break; // the design state: DES down
    }
    for (QToolButton* button : {DES_Button, TDES_Button, IDEA_Button})
        button->setFixedHeight(Method_Panel->height());
}

// A click on the button of the method already in use changes nothing, so it does not make the
// session password expire either.
void TMainWin::DES_ButtonClick()
{
    if (DefaultMethod != kMethodDes) SetDES();
}

void TMainWin::TDES_ButtonClick()
{
    if (DefaultMethod != kMethodTripleDes) SetTripleDES();
}

void TMainWin::IDEA_ButtonClick()
{
    if (DefaultMethod != kMethodIdea) SetIDEA();
}

void TMainWin::SetPwdExpired()
{
    ::SetPwdExpired(*Pwd, PwdControls);
    ApplyExpiryControls();
}

void TMainWin::SetMasterPwdExpired()
{
    ::SetMasterPwdExpired(PwdTable->Master, PwdTable->MasterPwdControls);
    ApplyExpiryControls();
}

void TMainWin::PwdExpire_ButtonClick()
{
    SetPwdExpired();
}

void TMainWin::MasterPwdExpire_ButtonClick()
{
    SetMasterPwdExpired();
}

void TMainWin::PwdTimerTimer()
{
    if (Pwd == nullptr) return;
    ::PwdTimerTimer(*Pwd, PwdControls);
    ApplyExpiryControls();
}

void TMainWin::MasterPwd_TimerTimer()
{
    if (PwdTable == nullptr) return;
    ::MasterPwd_TimerTimer(PwdTable->Master, PwdTable->MasterPwdControls);
    ApplyExpiryControls();
}

void TMainWin::ApplyExpiryControls()
{
    FollowTimer(PwdTimer, PwdControls.TimerOn);
    PwdExpire_MenuItem->setEnabled(PwdControls.ButtonOn);
    FollowTimer(MasterPwd_Timer, PwdTable->MasterPwdControls.TimerOn);
    MasterPwdExpire_MenuItem->setEnabled(PwdTable->MasterPwdControls.ButtonOn);
}

void TMainWin::UpdateStatus(const QString& text)
{
    // The bounce is drawn frame by frame only when messages come at a pace one can read. Over many
    // small files the frames would be a blur and cost more than the files' own work; the texts still
    // pass in the same order, and the last one is painted with the next turn of the message loop.
    const bool animate =
        StatusBar3->isVisible() && (!statusClock_.isValid() || statusClock_.elapsed() >= kStatusPaceMs);
    for (const QString& frame : StatusFrames(text)) {
        StatusBar3->SetPanelText(0, frame);
        // Each frame is painted at once, or only the last one would ever be seen.
        if (animate) StatusBar3->repaint();
    }
    statusClock_.restart();
}

bool TMainWin::RefuseWhileBusy()
{
    if (PrgState->Busy.Empty()) return false;
    UpdateStatus(QString::fromUtf8(kPleaseWaitMessage));
    return true;
}
