-- Schema of Data/PJMain.db.
-- Text compares without regard to case (COLLATE NOCASE); declared widths are enforced
-- by CHECK constraints and read back by the data layer from the declared VARCHAR(n);
-- dates are 'yyyy-MM-dd' text; amounts are REAL.

CREATE TABLE PiaoJu (
  BillID VARCHAR(40) COLLATE NOCASE NOT NULL CHECK (length(BillID) <= 40),
  PJID VARCHAR(40) COLLATE NOCASE CHECK (length(PJID) <= 40),
  PJTypeID VARCHAR(3) COLLATE NOCASE CHECK (length(PJTypeID) <= 3),
  PJTypeName VARCHAR(50) COLLATE NOCASE CHECK (length(PJTypeName) <= 50),
  PJChildName VARCHAR(20) COLLATE NOCASE CHECK (length(PJChildName) <= 20),
  State VARCHAR(1) COLLATE NOCASE CHECK (length(State) <= 1),
  CPDate DATE CHECK (CPDate IS NULL OR CPDate GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'),
  CPDateYear VARCHAR(20) COLLATE NOCASE CHECK (length(CPDateYear) <= 20),
  CPDateMonth VARCHAR(20) COLLATE NOCASE CHECK (length(CPDateMonth) <= 20),
  CPDateDay VARCHAR(20) COLLATE NOCASE CHECK (length(CPDateDay) <= 20),
  HPDaoQiRi DATE CHECK (HPDaoQiRi IS NULL OR HPDaoQiRi GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'),
  HPDaoQiRiDX VARCHAR(60) COLLATE NOCASE CHECK (length(HPDaoQiRiDX) <= 60),
  XiaoxieJiner REAL,
  DaxieJiner VARCHAR(120) COLLATE NOCASE CHECK (length(DaxieJiner) <= 120),
  BiZhongName VARCHAR(20) COLLATE NOCASE CHECK (length(BiZhongName) <= 20),
  ZhaiYao VARCHAR(200) COLLATE NOCASE CHECK (length(ZhaiYao) <= 200),
  KMJ VARCHAR(100) COLLATE NOCASE CHECK (length(KMJ) <= 100),
  KMD VARCHAR(100) COLLATE NOCASE CHECK (length(KMD) <= 100),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  CreateMan VARCHAR(8) COLLATE NOCASE CHECK (length(CreateMan) <= 8),
  CreateManName VARCHAR(40) COLLATE NOCASE CHECK (length(CreateManName) <= 40),
  YSBillID VARCHAR(40) COLLATE NOCASE CHECK (length(YSBillID) <= 40),
  CPName VARCHAR(100) COLLATE NOCASE CHECK (length(CPName) <= 100),
  CPSheng VARCHAR(40) COLLATE NOCASE CHECK (length(CPSheng) <= 40),
  CPShi VARCHAR(40) COLLATE NOCASE CHECK (length(CPShi) <= 40),
  CPBankAcc VARCHAR(50) COLLATE NOCASE CHECK (length(CPBankAcc) <= 50),
  CPBankName VARCHAR(100) COLLATE NOCASE CHECK (length(CPBankName) <= 100),
  CPBankHangHao VARCHAR(30) COLLATE NOCASE CHECK (length(CPBankHangHao) <= 30),
  ZhongHangName VARCHAR(50) COLLATE NOCASE CHECK (length(ZhongHangName) <= 50),
  ZFPassword VARCHAR(40) COLLATE NOCASE CHECK (length(ZFPassword) <= 40),
  SPName VARCHAR(100) COLLATE NOCASE CHECK (length(SPName) <= 100),
  SPSheng VARCHAR(40) COLLATE NOCASE CHECK (length(SPSheng) <= 40),
  SPShi VARCHAR(40) COLLATE NOCASE CHECK (length(SPShi) <= 40),
  SPBankAcc VARCHAR(50) COLLATE NOCASE CHECK (length(SPBankAcc) <= 50),
  SPBankName VARCHAR(100) COLLATE NOCASE CHECK (length(SPBankName) <= 100),
  SPBankHangHao VARCHAR(30) COLLATE NOCASE CHECK (length(SPBankHangHao) <= 30),
  PjPageNum VARCHAR(10) COLLATE NOCASE CHECK (length(PjPageNum) <= 10),
  PjZhongLei VARCHAR(50) COLLATE NOCASE CHECK (length(PjZhongLei) <= 50),
  HeTongHao VARCHAR(50) COLLATE NOCASE CHECK (length(HeTongHao) <= 50),
  ZSNum1 INTEGER,
  ZSNum2 INTEGER,
  ZSNum3 INTEGER,
  ZSNum4 INTEGER,
  ZSNum5 INTEGER,
  ZSNum6 INTEGER,
  ZSNum7 INTEGER,
  ZSNum8 INTEGER,
  ZSNum9 INTEGER,
  ZSNum10 INTEGER,
  ZSNum11 INTEGER,
  ZSNum12 INTEGER,
  ZSNum13 INTEGER,
  ZSMoney1 REAL,
  ZSMoney2 REAL,
  ZSMoney3 REAL,
  ZSMoney4 REAL,
  ZSMoney5 REAL,
  ZSMoney6 REAL,
  ZSMoney7 REAL,
  ZSMoney8 REAL,
  ZSMoney9 REAL,
  ZSMoney10 REAL,
  ZSMoney11 REAL,
  ZSMoney12 REAL,
  ZSMoney13 REAL,
  PRIMARY KEY (BillID)
);

CREATE TABLE BillClass (
  BillClassSID VARCHAR(3) COLLATE NOCASE NOT NULL CHECK (length(BillClassSID) <= 3),
  BillClassName VARCHAR(50) COLLATE NOCASE CHECK (length(BillClassName) <= 50),
  ParentID VARCHAR(15) COLLATE NOCASE CHECK (length(ParentID) <= 15),
  LevelNum INTEGER,
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  TableName VARCHAR(50) COLLATE NOCASE CHECK (length(TableName) <= 50),
  FieldName VARCHAR(50) COLLATE NOCASE CHECK (length(FieldName) <= 50),
  IDRule VARCHAR(10) COLLATE NOCASE CHECK (length(IDRule) <= 10),
  IsVisible VARCHAR(1) COLLATE NOCASE CHECK (length(IsVisible) <= 1),
  PRIMARY KEY (BillClassSID)
);

CREATE TABLE PubMaxID (
  TableName VARCHAR(50) COLLATE NOCASE NOT NULL CHECK (length(TableName) <= 50),
  FieldName VARCHAR(50) COLLATE NOCASE CHECK (length(FieldName) <= 50),
  CurValue VARCHAR(20) COLLATE NOCASE CHECK (length(CurValue) <= 20),
  ObjectValue VARCHAR(20) COLLATE NOCASE NOT NULL CHECK (length(ObjectValue) <= 20),
  CONSTRAINT PrimaryKey PRIMARY KEY (TableName, ObjectValue)
);

CREATE TABLE NewPiaoJu (
  SID VARCHAR(6) COLLATE NOCASE NOT NULL CHECK (length(SID) <= 6),
  BillID VARCHAR(40) COLLATE NOCASE CHECK (length(BillID) <= 40),
  PJTypeID VARCHAR(3) COLLATE NOCASE CHECK (length(PJTypeID) <= 3),
  PJTypeName VARCHAR(50) COLLATE NOCASE CHECK (length(PJTypeName) <= 50),
  ZongBankName VARCHAR(50) COLLATE NOCASE CHECK (length(ZongBankName) <= 50),
  BankName VARCHAR(100) COLLATE NOCASE CHECK (length(BankName) <= 100),
  BankAcc VARCHAR(50) COLLATE NOCASE CHECK (length(BankAcc) <= 50),
  BankHangHao VARCHAR(30) COLLATE NOCASE CHECK (length(BankHangHao) <= 30),
  PJSID VARCHAR(40) COLLATE NOCASE CHECK (length(PJSID) <= 40),
  State VARCHAR(1) COLLATE NOCASE CHECK (length(State) <= 1),
  BiZhongName VARCHAR(20) COLLATE NOCASE CHECK (length(BiZhongName) <= 20),
  PRIMARY KEY (SID)
);

CREATE TABLE CPDanWei (
  CustomID VARCHAR(6) COLLATE NOCASE NOT NULL CHECK (length(CustomID) <= 6),
  KHTypeID VARCHAR(15) COLLATE NOCASE CHECK (length(KHTypeID) <= 15),
  CustomName VARCHAR(100) COLLATE NOCASE CHECK (length(CustomName) <= 100),
  SimpName VARCHAR(50) COLLATE NOCASE CHECK (length(SimpName) <= 50),
  ZongBankName VARCHAR(50) COLLATE NOCASE CHECK (length(ZongBankName) <= 50),
  BankName VARCHAR(100) COLLATE NOCASE CHECK (length(BankName) <= 100),
  BankAcc VARCHAR(50) COLLATE NOCASE CHECK (length(BankAcc) <= 50),
  SPSheng VARCHAR(40) COLLATE NOCASE CHECK (length(SPSheng) <= 40),
  SPShi VARCHAR(40) COLLATE NOCASE CHECK (length(SPShi) <= 40),
  BankHangHao VARCHAR(30) COLLATE NOCASE CHECK (length(BankHangHao) <= 30),
  ZFPassword VARCHAR(40) COLLATE NOCASE CHECK (length(ZFPassword) <= 40),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  Mobile VARCHAR(30) COLLATE NOCASE CHECK (length(Mobile) <= 30),
  Tel VARCHAR(30) COLLATE NOCASE CHECK (length(Tel) <= 30),
  ContactMan VARCHAR(40) COLLATE NOCASE CHECK (length(ContactMan) <= 40),
  Post VARCHAR(10) COLLATE NOCASE CHECK (length(Post) <= 10),
  Address VARCHAR(200) COLLATE NOCASE CHECK (length(Address) <= 200),
  Email VARCHAR(100) COLLATE NOCASE CHECK (length(Email) <= 100),
  SuiAcc VARCHAR(50) COLLATE NOCASE CHECK (length(SuiAcc) <= 50),
  BB VARCHAR(50) COLLATE NOCASE CHECK (length(BB) <= 50),
  HttpURL VARCHAR(200) COLLATE NOCASE CHECK (length(HttpURL) <= 200),
  OutID VARCHAR(30) COLLATE NOCASE CHECK (length(OutID) <= 30),
  PRIMARY KEY (CustomID)
);

CREATE TABLE SPDanWei (
  CustomID VARCHAR(6) COLLATE NOCASE NOT NULL CHECK (length(CustomID) <= 6),
  KHTypeID VARCHAR(15) COLLATE NOCASE CHECK (length(KHTypeID) <= 15),
  CustomName VARCHAR(100) COLLATE NOCASE CHECK (length(CustomName) <= 100),
  SimpName VARCHAR(50) COLLATE NOCASE CHECK (length(SimpName) <= 50),
  ZongBankName VARCHAR(50) COLLATE NOCASE CHECK (length(ZongBankName) <= 50),
  BankName VARCHAR(100) COLLATE NOCASE CHECK (length(BankName) <= 100),
  BankAcc VARCHAR(50) COLLATE NOCASE CHECK (length(BankAcc) <= 50),
  SPSheng VARCHAR(40) COLLATE NOCASE CHECK (length(SPSheng) <= 40),
  SPShi VARCHAR(40) COLLATE NOCASE CHECK (length(SPShi) <= 40),
  BankHangHao VARCHAR(30) COLLATE NOCASE CHECK (length(BankHangHao) <= 30),
  ZFPassword VARCHAR(40) COLLATE NOCASE CHECK (length(ZFPassword) <= 40),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  Mobile VARCHAR(30) COLLATE NOCASE CHECK (length(Mobile) <= 30),
  Tel VARCHAR(30) COLLATE NOCASE CHECK (length(Tel) <= 30),
  ContactMan VARCHAR(40) COLLATE NOCASE CHECK (length(ContactMan) <= 40),
  Post VARCHAR(10) COLLATE NOCASE CHECK (length(Post) <= 10),
  Address VARCHAR(200) COLLATE NOCASE CHECK (length(Address) <= 200),
  Email VARCHAR(100) COLLATE NOCASE CHECK (length(Email) <= 100),
  SuiAcc VARCHAR(50) COLLATE NOCASE CHECK (length(SuiAcc) <= 50),
  BB VARCHAR(50) COLLATE NOCASE CHECK (length(BB) <= 50),
  HttpURL VARCHAR(200) COLLATE NOCASE CHECK (length(HttpURL) <= 200),
  OutID VARCHAR(30) COLLATE NOCASE CHECK (length(OutID) <= 30),
  PRIMARY KEY (CustomID)
);

CREATE TABLE Banks (
  SID VARCHAR(3) COLLATE NOCASE NOT NULL CHECK (length(SID) <= 3),
  BankName VARCHAR(50) COLLATE NOCASE CHECK (length(BankName) <= 50),
  ZYZJM VARCHAR(20) COLLATE NOCASE CHECK (length(ZYZJM) <= 20),
  ParentID VARCHAR(15) COLLATE NOCASE CHECK (length(ParentID) <= 15),
  LevelNum INTEGER,
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  PRIMARY KEY (SID)
);

CREATE TABLE BiZhong (
  SID VARCHAR(3) COLLATE NOCASE NOT NULL CHECK (length(SID) <= 3),
  BZName VARCHAR(20) COLLATE NOCASE CHECK (length(BZName) <= 20),
  BZFuHao VARCHAR(10) COLLATE NOCASE CHECK (length(BZFuHao) <= 10),
  ParentID VARCHAR(15) COLLATE NOCASE CHECK (length(ParentID) <= 15),
  LevelNum INTEGER,
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  PRIMARY KEY (SID)
);

CREATE TABLE ZhaiYao (
  SID VARCHAR(3) COLLATE NOCASE NOT NULL CHECK (length(SID) <= 3),
  ZYName VARCHAR(200) COLLATE NOCASE CHECK (length(ZYName) <= 200),
  ZYZJM VARCHAR(20) COLLATE NOCASE CHECK (length(ZYZJM) <= 20),
  ParentID VARCHAR(15) COLLATE NOCASE CHECK (length(ParentID) <= 15),
  LevelNum INTEGER,
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  PRIMARY KEY (SID)
);

CREATE TABLE DQType (
  DQTypeID VARCHAR(15) COLLATE NOCASE NOT NULL CHECK (length(DQTypeID) <= 15),
  DQTypeName VARCHAR(40) COLLATE NOCASE CHECK (length(DQTypeName) <= 40),
  TelQuHao VARCHAR(10) COLLATE NOCASE CHECK (length(TelQuHao) <= 10),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  OutID VARCHAR(30) COLLATE NOCASE CHECK (length(OutID) <= 30),
  ParentID VARCHAR(15) COLLATE NOCASE CHECK (length(ParentID) <= 15),
  LevelNum INTEGER,
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  PRIMARY KEY (DQTypeID)
);

CREATE TABLE KM (
  SID VARCHAR(6) COLLATE NOCASE NOT NULL CHECK (length(SID) <= 6),
  KMName VARCHAR(100) COLLATE NOCASE CHECK (length(KMName) <= 100),
  KMZJM VARCHAR(50) COLLATE NOCASE CHECK (length(KMZJM) <= 50),
  Remark VARCHAR(255) COLLATE NOCASE CHECK (length(Remark) <= 255),
  KHTypeID VARCHAR(15) COLLATE NOCASE CHECK (length(KHTypeID) <= 15),
  PRIMARY KEY (SID)
);

CREATE TABLE PUBOperator (
  OperatorID VARCHAR(8) COLLATE NOCASE NOT NULL CHECK (length(OperatorID) <= 8),
  OperatorName VARCHAR(40) COLLATE NOCASE CHECK (length(OperatorName) <= 40),
  Pswd VARCHAR(128) COLLATE NOCASE CHECK (length(Pswd) <= 128),
  IsAdmin VARCHAR(1) COLLATE NOCASE CHECK (length(IsAdmin) <= 1),
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  State VARCHAR(1) COLLATE NOCASE CHECK (length(State) <= 1),
  DeptID VARCHAR(15) COLLATE NOCASE CHECK (length(DeptID) <= 15),
  PRIMARY KEY (OperatorID)
);

CREATE TABLE PUBOperatorGroup (
  GroupID VARCHAR(8) COLLATE NOCASE NOT NULL CHECK (length(GroupID) <= 8),
  GroupName VARCHAR(20) COLLATE NOCASE CHECK (length(GroupName) <= 20),
  IsSysDefine VARCHAR(1) COLLATE NOCASE CHECK (length(IsSysDefine) <= 1),
  PRIMARY KEY (GroupID)
);

CREATE TABLE PUBOperVsGroup (
  GroupID VARCHAR(8) COLLATE NOCASE NOT NULL CHECK (length(GroupID) <= 8),
  OperatorID VARCHAR(8) COLLATE NOCASE NOT NULL CHECK (length(OperatorID) <= 8),
  PRIMARY KEY (GroupID, OperatorID)
);

CREATE TABLE MainMenuRight (
  GroupID VARCHAR(8) COLLATE NOCASE NOT NULL CHECK (length(GroupID) <= 8),
  MenuName VARCHAR(60) COLLATE NOCASE NOT NULL CHECK (length(MenuName) <= 60),
  RightLevel REAL,
  PRIMARY KEY (GroupID, MenuName)
);

-- Every blank-bill row carries a BillID of its own, which the data layer uses to
-- locate the row. The register window gives each row it adds a new one; a row
-- inserted without one, or with one another row already has, gets one here.
-- The index keeps this check and the locating quick however long the register
-- grows (start-up adds it to a database made before it was part of the schema).
CREATE INDEX NewPiaoJu_BillID_Index ON NewPiaoJu (BillID);

-- The register's next key follows the largest key of digits by number: this index
-- gives it in one entry (its collation is the key's own, so the query finds it).
CREATE INDEX NewPiaoJu_SID_Number ON NewPiaoJu (CAST(SID AS INTEGER) COLLATE NOCASE);

CREATE TRIGGER NewPiaoJu_BillID AFTER INSERT ON NewPiaoJu
WHEN NEW.BillID IS NULL OR NEW.BillID = ''
  OR (SELECT count(*) FROM NewPiaoJu WHERE BillID = NEW.BillID) > 1
BEGIN
  UPDATE NewPiaoJu SET BillID = 'NP' || NEW.rowid || '-' || lower(hex(randomblob(4))) WHERE rowid = NEW.rowid;
END;

CREATE INDEX PiaoJu_Type_Date ON PiaoJu (PJTypeID, CPDate);
-- The bill query's dates name no kind: without this index a day's bills are
-- found by reading every bill (start-up adds it to a database made before it
-- was part of the schema).
CREATE INDEX PiaoJu_Date ON PiaoJu (CPDate);
