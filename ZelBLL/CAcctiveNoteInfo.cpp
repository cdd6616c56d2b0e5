/*
 * Gives every field a defined start: the ID -1 marks a reminder not yet stored, and the other
 * numbers start at zero.
 */
#include "CAcctiveNoteInfo.h"

CAcctiveNoteInfo::CAcctiveNoteInfo()
    : m_iActiveNoteID(-1),
      m_iActiveNoteType(0),
      m_iIsActive(0),
      m_iIsLost(0),
      m_iIsCancel(0),
      m_iWeekDay(0),
      m_iAheadtime(0),
      m_iFrequency(0),
      m_iIsRead(0) {}

CAcctiveNoteInfo::~CAcctiveNoteInfo() = default;
