/*
 * Holds the program's shared string constants and the record-editor mode in one namespace, which
 * the closing using-directive brings into the global scope of every including file, so they are
 * used unqualified.
 */
#pragma once
// Shared constants of the main program.
#include <QString>

namespace PubConstant {

// One string of names separated by commas, one of them followed by a space, so trimming each part
// after splitting gives the bare names.
inline const QString BillTemplateNames = QStringLiteral(
    "现金支票, 转帐支票,银行进帐单贷方凭证,银行进帐单回单,信汇凭证,电汇凭证,汇票申请书,内部转账结算单,商业承兑汇票,银行承兑汇票,委托收款凭证,现金交纳单,贷记凭证,汇票委托书");
inline const QString VersionText = QStringLiteral("V1.49");
// RegKeyGridColumns is a subkey under this program key.
inline const QString RegKeyProgram = QStringLiteral("SoftWare\\QXERP\\PJ");
inline const QString RegKeyGridColumns = QStringLiteral("SoftWare\\QXERP\\PJ\\Column");
inline const QString RegValuePath = QStringLiteral("Path");
inline const QString RegValueAppName = QStringLiteral("ApplicationName");
// Flags are stored as the text "1" and "0", not as booleans; OperatorStore and the bill-kind
// window write them into fields.
inline const QString FlagYes = QStringLiteral("1");
inline const QString FlagNo = QStringLiteral("0");
inline const QString MsgDataModified = QStringLiteral("数据已经修改，是否要保存?");
inline const QString MsgTitleHint = QStringLiteral("提示");
// Bill states are stored as text codes too.
inline const QString StateDraft = QStringLiteral("0");
inline const QString StateIssued = QStringLiteral("1");
inline const QString StateVoid = QStringLiteral("2");
inline const QString BillTableName = QStringLiteral("PiaoJu");

// Mode of a record editor (operator, group): a new record or an existing one.
enum class TEditMode { New, Edit };

// Bill kind codes: keys of BillClass and of PiaoJu.PJTypeID.
inline const QString PJTypeZhiPiao = QStringLiteral("001");
inline const QString PJTypeJinZhangS = QStringLiteral("002");
inline const QString PJTypeDaiJiPZ = QStringLiteral("003");
inline const QString PJTypeDianHuiPZ = QStringLiteral("004");
inline const QString PJTypeXinHuiPZ = QStringLiteral("005");
inline const QString PJTypeNeiBuZhuanZD = QStringLiteral("006");
inline const QString PJTypeHuiPiaoSQS = QStringLiteral("007");
inline const QString PJTypeWeiTuoShouKuanPZ = QStringLiteral("008");
inline const QString PJTypeHuiPiaoCD = QStringLiteral("009");
inline const QString PJTypeXJJiaoNaDan = QStringLiteral("010");
inline const QString PJTypeHuiPiaoWT = QStringLiteral("011");

} // namespace PubConstant

using namespace PubConstant;
