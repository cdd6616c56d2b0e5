#pragma once

#include <QString>

#include "ZelBLLGlobal.h"

// One reminder of a user: one member per column of ActiveNotes.
class ZELBLL_EXPORT CAcctiveNoteInfo {
public:
    CAcctiveNoteInfo();
    virtual ~CAcctiveNoteInfo();
    CAcctiveNoteInfo(const CAcctiveNoteInfo&) = default;
    CAcctiveNoteInfo& operator=(const CAcctiveNoteInfo&) = default;

    int m_iActiveNoteID;          // -1 for a reminder not stored yet
    QString m_strActiveNoteTime;  // due time, "yyyy-mm-dd hh:mm"
    QString m_strActiveContent;
    int m_iActiveNoteType;  // stored and copied unchanged
    int m_iIsActive;        // 1 when switched on
    int m_iIsLost;          // 1 once this occurrence is settled
    int m_iIsCancel;        // 1 when ignored
    int m_iWeekDay;         // of the due time, 1 Sunday .. 7 Saturday
    int m_iAheadtime;       // minutes before its time that it falls due
    int m_iFrequency;       // 0 once, 1 daily, 2 weekly, 3 monthly
    int m_iIsRead;
    QString m_strUserName;
    QString m_strCreateDate;  // "yyyy-mm-dd hh:mm"
};
