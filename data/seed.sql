-- Rows the program needs before it is useful, and a small sample.
BEGIN;

-- Bill kinds: every kind's bills go to PiaoJu, keyed by BillID.
INSERT INTO BillClass (BillClassSID, BillClassName, ParentID, LevelNum, IsSysDefine, Remark, TableName, FieldName, IDRule, IsVisible) VALUES
 ('001', '支票',           '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'ZP', '1'),
 ('002', '进帐单',         '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'JZ', '1'),
 ('003', '贷记凭证',       '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'DJ', '1'),
 ('004', '电汇凭证',       '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'DH', '1'),
 ('005', '信汇凭证',       '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'XH', '1'),
 ('006', '内部转账结算单', '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'NZ', '1'),
 ('007', '汇票申请书',     '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'HS', '1'),
 ('008', '委托收款凭证',   '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'WS', '1'),
 ('009', '承兑汇票',       '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'CD', '1'),
 ('010', '现金交纳单',     '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'XJ', '1'),
 ('011', '汇票委托书',     '0', 1, '1', NULL, 'PiaoJu', 'BillID', 'HW', '1');

-- The administrators' group and the first operator. The password is empty until
-- the operator changes it (the empty password is stored as the empty text).
INSERT INTO PUBOperatorGroup (GroupID, GroupName, IsSysDefine) VALUES ('G001', '系统管理员组', '1');
INSERT INTO PUBOperator (OperatorID, OperatorName, Pswd, IsAdmin, IsSysDefine, State, DeptID) VALUES
 ('0001', '系统管理员', '', '1', '1', '1', NULL);
INSERT INTO PUBOperVsGroup (GroupID, OperatorID) VALUES ('G001', '0001');

-- Head-office banks: one folder of templates each under Report/.
INSERT INTO Banks (SID, BankName, ZYZJM, ParentID, LevelNum, IsSysDefine, Remark) VALUES
 ('001', '中国工商银行', 'GSYH', '0', 1, '1', NULL),
 ('002', '中国农业银行', 'NYYH', '0', 1, '1', NULL),
 ('003', '中国银行',     'ZGYH', '0', 1, '1', NULL),
 ('004', '中国建设银行', 'JSYH', '0', 1, '1', NULL),
 ('005', '交通银行',     'JTYH', '0', 1, '1', NULL);

-- Currencies.
INSERT INTO BiZhong (SID, BZName, BZFuHao, ParentID, LevelNum, IsSysDefine, Remark) VALUES
 ('001', '人民币', '￥',  '0', 1, '1', NULL),
 ('002', '美元',   '$',   '0', 1, '0', NULL),
 ('003', '港币',   'HK$', '0', 1, '0', NULL),
 ('004', '欧元',   '€',   '0', 1, '0', NULL),
 ('005', '日元',   'J￥', '0', 1, '0', NULL),
 ('006', '英镑',   '£',   '0', 1, '0', NULL);

-- Regions: a few provinces and their cities.
INSERT INTO DQType (DQTypeID, DQTypeName, TelQuHao, Remark, OutID, ParentID, LevelNum, IsSysDefine) VALUES
 ('001',    '北京市', '010', NULL, NULL, '0',   1, '0'),
 ('001001', '北京',   '010', NULL, NULL, '001', 2, '0'),
 ('002',    '上海市', '021', NULL, NULL, '0',   1, '0'),
 ('002001', '上海',   '021', NULL, NULL, '002', 2, '0'),
 ('003',    '广东省', NULL,  NULL, NULL, '0',   1, '0'),
 ('003001', '广州',   '020', NULL, NULL, '003', 2, '0'),
 ('003002', '深圳',   '0755', NULL, NULL, '003', 2, '0');

-- ---------------------------------------------------------------------------
-- SAMPLE DATA: one own account, two customers, a few purpose texts and subjects,
-- so that a bill can be filled in and printed at once. Replace them with your
-- company's own in the master-data windows.
-- ---------------------------------------------------------------------------
INSERT INTO CPDanWei (CustomID, KHTypeID, CustomName, SimpName, ZongBankName, BankName, BankAcc, SPSheng, SPShi, BankHangHao, ZFPassword, Remark) VALUES
 ('000001', '', '示例贸易有限公司', '示例贸易', '中国工商银行', '中国工商银行北京海淀支行', '0200001234567890123', '北京市', '北京', '102100000123', '1234567890123456', '样例数据');
INSERT INTO SPDanWei (CustomID, KHTypeID, CustomName, SimpName, ZongBankName, BankName, BankAcc, SPSheng, SPShi, BankHangHao, ZFPassword, Remark) VALUES
 ('000001', '', '示例材料供应有限公司', '示例材料', '中国建设银行', '中国建设银行上海浦东支行', '31001234500050012345', '上海市', '上海', '105290000456', NULL, '样例数据'),
 ('000002', '', '示例科技服务有限公司', '示例科技', '中国银行',     '中国银行深圳福田支行',     '754612345678',         '广东省', '深圳', '104584000789', NULL, '样例数据');
INSERT INTO ZhaiYao (SID, ZYName, ZYZJM, ParentID, LevelNum, IsSysDefine, Remark) VALUES
 ('001', '货款',   'HK',  '0', 1, '0', '样例数据'),
 ('002', '服务费', 'FWF', '0', 1, '0', '样例数据'),
 ('003', '备用金', 'BYJ', '0', 1, '0', '样例数据');
INSERT INTO KM (SID, KMName, KMZJM, Remark, KHTypeID) VALUES
 ('000001', '银行存款', 'YHCK', '样例数据', ''),
 ('000002', '应付账款', 'YFZK', '样例数据', ''),
 ('000003', '库存现金', 'KCXJ', '样例数据', '');

COMMIT;
