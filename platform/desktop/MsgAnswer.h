#pragma once
// The answer a person gives to a modal question (MessageBoxes::ask), apart
// from the boxes themselves: code that only goes by an answer, such as the
// settings reader's rule for a missing field, needs no message box.
enum class MsgAnswer { OK, Cancel, Abort, Retry, Ignore };
